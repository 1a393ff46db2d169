#!/usr/bin/env python3
"""Writes the binary seeds of the settings, ncpoint and explode targets into
corpus/ (the NC program seeds are plain text files, written by hand).

Each seed follows the input layout described at the top of its target's
source. Run it from anywhere; it rewrites only the files named below.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
NAN = struct.unpack('<f', b'\x00\x00\xc0\x7f')[0]
INF = float('inf')


def f32(v):
    return struct.pack('<f', v)


def i32(v):
    return struct.pack('<i', v)


def code(text):
    raw = text.encode('latin-1')[:6]
    return raw + b'\0' * (6 - len(raw))


def rule(s1='', s2='', e1='', e2='', e3='', color=0, flags=0):
    return b''.join(code(c) for c in (s1, s2, e1, e2, e3)) + bytes([color]) + struct.pack('<I', flags)


def options(rules, count=None, flags=3, divisor=1000, reserved=1,
            dots=(('', 0.0, 0), ('', 0.0, 0))):
    rows = list(rules) + [rule()] * (15 - len(rules))
    body = struct.pack('<IIi', reserved, flags, divisor)
    body += i32(len(rules) if count is None else count)
    body += b''.join(rows)
    body += code(dots[0][0]) + code(dots[1][0])
    body += f32(dots[0][1]) + f32(dots[1][1]) + bytes([dots[0][2], dots[1][2]])
    assert len(body) == 563
    return body


def explopt(count=10, by=1, remove=1, length=0.2, tolerance=0.05):
    return i32(count) + i32(by) + i32(remove) + f32(length) + f32(tolerance)


# ---- settings: u16 len + Options, u8 len + ExplOpt, u8 flags, actions ------

ADD, DELETE, UP, DOWN, PICK, SET_ROW, SET_DOT, SET_DIVISOR, CHECK, BROWSE, SHOW = range(11)


def text_field(text):
    raw = text.encode('latin-1')
    return bytes([len(raw)]) + raw


def settings_seed(opts, expl, flags, chosen, actions, key_length=0):
    out = struct.pack('<H', 0xFFFF if opts is None else len(opts)) + (opts or b'')
    out += bytes([0xFF if expl is None else len(expl)]) + (expl or b'')
    return out + bytes([flags, chosen, key_length]) + actions


def settings_seeds():
    three = options([rule('G81', '', 'G80', color=3), rule('T1', 'M', 'G80', 'M5', 'M30', 2),
                     rule(color=5)], dots=(('T', 0.5, 1), ('S', 0.0, 4)))
    work = bytes([PICK, 1, UP, DOWN, DOWN, PICK, 0, DELETE, ADD,
                  SET_ROW, 0]) + text_field('G81') + bytes([SET_ROW, 5]) + text_field('12') + \
        bytes([ADD, SET_DOT, 1]) + text_field('0.25') + bytes([SET_DIVISOR]) + text_field('-7') + \
        bytes([CHECK, 0, CHECK, 3, BROWSE, 0, 9, BROWSE, 0x81, 0, BROWSE, 2, 200, SHOW])
    damaged_rows = options([rule('GGGGGG', 'MMMMMM', 'XXXXXX', 'YYYYYY', 'ZZZZZZ', 255, 0xFFFFFFFF)] * 15,
                           count=1000, dots=(('TTTTTT', NAN, 9), ('N\0XYZ', -INF, 128)))
    shuffle = bytes([ADD, DELETE, PICK, 13, UP, DOWN, DOWN, DOWN, PICK, 12, DELETE, SHOW])
    negative = options([rule('T1', color=1)], count=-7)[:100]
    full = bytes([ADD] * 16 + [PICK, 14, DELETE] * 3 + [SHOW])
    return {
        'defaults_ok.bin': settings_seed(three, explopt(), 16, 0xFF, work),
        'damaged_rows_cancel.bin': settings_seed(damaged_rows, explopt(-5, 0, 7, NAN, INF), 32 | 8 | 1, 0x0F, shuffle),
        'short_values.bin': settings_seed(negative, explopt()[:7], 2 | 4, 0, shuffle),
        'long_values.bin': settings_seed(three + bytes(range(137)), explopt(3, 1, 1, 0.0, NAN) + b'\x55' * 20, 32 | 1, 0x30, work),
        'nothing_stored.bin': settings_seed(None, None, 16, 0xA5, full),
        # host key paths of 225 and 226 characters: the settings key just
        # fits, and just doesn't
        'long_key_fits.bin': settings_seed(three, explopt(), 64 | 16, 1, work, 25),
        'long_key_too_long.bin': settings_seed(three, explopt(), 64 | 16 | 8, 1, work, 26),
    }


# ---- drawings: entities as AddFuzzEntity takes them --------------------------

TEXT_AT, TEXT_BESIDE, TEXT_ELSEWHERE, LINE, ARC, CIRCLE, POINT, POLYLINE, RAW = range(9)
FROZEN = 0x80  # the entity goes on layer 1, which the targets freeze


def text_bytes(raw):
    return struct.pack('<H', len(raw)) + raw


def text_at(raw, kind=TEXT_AT):
    return bytes([kind]) + text_bytes(raw)


def text_beside(offsets, raw):
    return bytes([TEXT_BESIDE, offsets]) + text_bytes(raw)


def floats(*values):
    return b''.join(f32(v) for v in values)


def polyline(nodes, closed=False):
    return bytes([POLYLINE, len(nodes) | (0x80 if closed else 0)]) + floats(*[c for n in nodes for c in n])


def raw_record(kind, length, body):
    return bytes([RAW]) + struct.pack('<H', length - 28) + body[:length - 5].ljust(length - 5, b'\0') + bytes([kind])


# ncpoint: u8 flags, u8 decimals, P, u8 entities (at most 31), actions
POINT_AT_P, POINT_ANY, MOVE_ANY, MOVE_TO_P, SHIFT, ORTHO = range(6)


def ncpoint_seed(flags, decimals, p, entities, actions):
    return bytes([flags, decimals]) + floats(*p) + bytes([len(entities)]) + b''.join(entities) + actions


def ncpoint_seeds():
    p = (10.0, 20.0)
    texts = [text_at(b'100'), text_at(b'A' * 1100), text_beside(0x10, b'101'),
             text_beside(0x33, b'far'), bytes([TEXT_AT | FROZEN]) + text_bytes(b'frozen'),
             text_at(b'with\0nul\nand line feed')]
    snap = [bytes([LINE]) + floats(0, 0, 10.000001, 20.0), bytes([ARC]) + floats(10, 10, 10, 270, 90),
            bytes([CIRCLE]) + floats(NAN, 1, 1), bytes([POINT]) + floats(INF, -INF),
            polyline([(9, 19), (NAN, 0), (11, 21)]),
            raw_record(3, 50, b'\0' * 33 + struct.pack('<H', 60000)),
            raw_record(5, 71, b'\0' * 25 + floats(10, 20) + b'\0' * 22 + b'no nul here')]
    walk = bytes([POINT_AT_P, MOVE_TO_P, MOVE_ANY]) + floats(30, 25) + bytes([POINT_ANY]) + floats(30, 25) + \
        bytes([SHIFT, MOVE_ANY]) + floats(35, 40) + bytes([POINT_ANY]) + floats(35, 40) + bytes([ORTHO])
    ten = bytes([POINT_AT_P]) + b''.join(bytes([POINT_ANY]) + floats(10 + i, 20 - i) for i in range(10))
    return {
        'texts_at_point.bin': ncpoint_seed(0, 3, p, texts, walk),
        'ctrl_snap.bin': ncpoint_seed(2 | 1, 255, (10.0, 19.999), snap + texts[:1], walk),
        'ten_points.bin': ncpoint_seed(4, 0, p, texts[:3], ten),
        'nan_point.bin': ncpoint_seed(2, 9, (NAN, INF), [text_at(b'x', TEXT_AT)],
                                      bytes([POINT_AT_P, MOVE_TO_P, POINT_AT_P, SHIFT, MOVE_ANY]) + floats(-INF, NAN)),
    }


# explode: ExplOpt, u8 flags, u8 chosen, u8 entities (at most 7)
def explode_seed(expl, flags, chosen, entities):
    return expl + bytes([flags, chosen, len(entities)]) + b''.join(entities)


def explode_seeds():
    straight = polyline([(0, 0), (1, 0), (2, 0), (2, 1), (2, 2)])
    shapes = [straight, polyline([(0, 0), (1, 0.04), (2, 0)], closed=True),
              bytes([LINE]) + floats(0, 0, 1, 0), bytes([ARC]) + floats(0, 0, 1, 0, 90),
              bytes([CIRCLE]) + floats(5, 5, 2), bytes([POINT]) + floats(1, 1), text_at(b'not sampled')]
    odd = [polyline([(NAN, 0), (INF, 1), (0, -INF)]), polyline([]), polyline([(3, 3)], closed=True),
           bytes([CIRCLE]) + floats(0, 0, -1), bytes([ARC]) + floats(0, 0, 1e30, 0, NAN),
           raw_record(3, 60, b'\0' * 33 + struct.pack('<H', 500)), raw_record(2, 30, b''), raw_record(200, 100, b'\1' * 90)]
    return {
        'defaults.bin': explode_seed(explopt(), 8, 0, shapes),
        'by_number_reduced.bin': explode_seed(explopt(10, 0, 1, 0.2, 0.05), 4 | 8, 0, shapes),
        'limits.bin': explode_seed(explopt(7493, 0, 0, 0.2, 0.05), 2, 0b1010, [straight, shapes[3]]),
        'too_many.bin': explode_seed(explopt(7494, 0, 1, 1e-30, 0.05), 8, 0, shapes[:3]),
        'odd_values.bin': explode_seed(explopt(-3, 1, -1, NAN, -INF), 8, 0, odd[:7]),
        'odd_records.bin': explode_seed(explopt(20, 0, 1, NAN, INF), 4 | 8, 0, odd[4:] + shapes[:3]),
        'zero_length.bin': explode_seed(explopt(0, 1, 1, 0.0, 0.0), 4 | 8, 0, odd[:2] + shapes[:5]),
        'cancelled.bin': explode_seed(explopt(), 1 | 8, 0, shapes[:2]),
    }


def write(target, seeds):
    folder = os.path.join(HERE, 'corpus', target)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), 'wb') as out:
            out.write(data)


if __name__ == '__main__':
    write('settings', settings_seeds())
    write('ncpoint', ncpoint_seeds())
    write('explode', explode_seeds())
