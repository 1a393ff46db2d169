#!/usr/bin/env python3
"""The largest dependency circle among the object files of a static library.

An object depends on another when it uses a symbol that the other defines
(weak definitions, which inline code leaves in every user, don't count).
Prints each circle of more than one object and fails when the largest has
more objects than the limit.

usage: symbol_cycles.py NM LIBRARY.a LIMIT
"""
import subprocess
import sys
from collections import defaultdict

STRONG = set("TDBRGS")


def read_symbols(nm, library):
    out = subprocess.run([nm, "-A", library], check=True, capture_output=True,
                         text=True).stdout
    defined, used = {}, defaultdict(set)
    for line in out.splitlines():
        # library.a:member.o:          U symbol   or   ...:00000000 T symbol
        head, _, rest = line.rpartition(":")
        member = head.split(":")[-1]
        fields = rest.split()
        if len(fields) < 2:
            continue
        kind, symbol = fields[-2], fields[-1]
        if kind == "U":
            used[member].add(symbol)
        elif kind in STRONG:
            defined[symbol] = member
    graph = defaultdict(set)
    members = set(used) | set(defined.values())
    for member in members:
        for symbol in used[member]:
            other = defined.get(symbol)
            if other and other != member:
                graph[member].add(other)
    return members, graph


def circles(members, graph):
    """Strongly connected components (Tarjan), iteratively."""
    index, low, on_stack, stack, result = {}, {}, set(), [], []
    counter = 0
    for root in sorted(members):
        if root in index:
            continue
        work = [(root, iter(sorted(graph[root])))]
        index[root] = low[root] = counter
        counter += 1
        stack.append(root)
        on_stack.add(root)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(graph[child]))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                result.append(sorted(component))
    return result


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    nm, library, limit = sys.argv[1], sys.argv[2], int(sys.argv[3])
    members, graph = read_symbols(nm, library)
    found = [c for c in circles(members, graph) if len(c) > 1]
    found.sort(key=len, reverse=True)
    for circle in found:
        print("circle of %d: %s" % (len(circle), " ".join(circle)))
    largest = len(found[0]) if found else 1
    print("%d objects; the largest circle has %d" % (len(members), largest))
    if largest > limit:
        print("FAIL: more than %d objects in one circle" % limit)
        sys.exit(1)


if __name__ == "__main__":
    main()
