#!/usr/bin/env python3
"""Writes the seeds of the fuzz targets into corpus/: the binary seeds of
the settings, ncpoint, explode and picture targets, the NC programs longer
than the module's 32 KiB read buffer, the sessions and the registry files
(taken from the scenarios, their file names changed to the session
target's own). The short NC program seeds and the DXF seeds are files
written by hand or by the host.

Each seed follows the input layout described at the top of its target's
source. Run it from anywhere; it rewrites only the files named below.
"""
import os
import re
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
SCENARIOS = os.path.join(HERE, '..', 'scenarios')
EXAMPLES = os.path.join(HERE, '..', '..', 'examples')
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


# ---- picture: u8 format, P, u8 entities (at most 63) ---------------------

PNG, SVG = 0, 1


def picture_seed(fmt, p, entities):
    return bytes([fmt]) + floats(*p) + bytes([len(entities)]) + b''.join(entities)


def picture_seeds():
    p = (10.0, 20.0)
    every = [bytes([LINE]) + floats(0, 0, 100, 50), bytes([ARC]) + floats(50, 50, 20, 30, 240),
             bytes([ARC]) + floats(50, 50, 20, 0, -90), bytes([CIRCLE]) + floats(80, 20, 5),
             bytes([POINT]) + floats(5, 5), polyline([(0, 0), (10, 5), (20, 0), (30, 5)]),
             polyline([(60, 60), (70, 60), (70, 70)], closed=True), text_at(b'100'),
             text_beside(0x21, b'N20 G1 X10.'), bytes([TEXT_ELSEWHERE]) + floats(90, 90) + text_bytes(b'far')]
    odd = [bytes([LINE]) + floats(NAN, 0, INF, 1), bytes([CIRCLE]) + floats(0, 0, -3),
           bytes([ARC]) + floats(0, 0, 3e38, 0, 1e9), bytes([POINT]) + floats(-3.4e38, 3.4e38),
           polyline([]), polyline([(1, 1)], closed=True), text_at(b'\xff\xfe not utf-8'),
           text_at(b'A' * 1100), raw_record(3, 60, b'\0' * 33 + struct.pack('<H', 500)),
           raw_record(5, 40, b''), raw_record(2, 30, b''), raw_record(200, 100, b'\1' * 90)]
    return {
        'every_kind.png.bin': picture_seed(PNG, p, every),
        'every_kind.svg.bin': picture_seed(SVG, p, every),
        'odd_values.png.bin': picture_seed(PNG, (NAN, INF), odd),
        'odd_values.svg.bin': picture_seed(SVG, p, odd + every[:3]),
        'empty.png.bin': picture_seed(PNG, p, []),
    }


# ---- nc_program: a settings line, then programs across the read buffer ----

BUFFER = 32768  # the module's read buffer on Linux


def blocks(count, ending='\n'):
    """`count` blocks of every move, N-numbered, with rule words among them."""
    kinds = ['G0 X{0}. Y{1}. T1 M6', 'G1 X{1}. Y{0}. F300 S1000', 'G2 X{0}. Y{1}. I5. J0',
             'G3 X{1}. Y{0}. R10.', 'G81 X{0}. Y{1}. Z-2. R1.', 'G80 G91 G1 X-1. Y1.',
             'G90 (a comment) M5']
    lines = ['N%d %s' % (10 * (i + 1), kinds[i % len(kinds)].format(i % 97, (i * 7) % 89))
             for i in range(count)]
    return ending.join(lines) + ending


def at_seam(program, at, inserted):
    """The program with `inserted` put so that it starts at byte `at`."""
    return program[:at] + inserted + program[at:]


def nc_seeds():
    settings = 'rule=G81,,G80,,,3 rule=T1,M,G80,M5,M30,4 dot1=T,0.5,2\n'
    big = blocks(1800)
    assert len(big) > BUFFER + 4096
    long_line = 'G1 X1.' + ' Y2.' * 300
    return {
        'big_blocks.nc': settings + big,
        # a CR as the buffer's last byte and its LF as the next buffer's first
        'seam_crlf.nc': 'absij\n' + at_seam(blocks(1800, '\n'), BUFFER - 1, '\r\nG1 X5. Y5.\r\n'),
        # a Ctrl-Z as the next buffer's first byte: what follows is not read
        'seam_ctrl_z.nc': 'no\n' + at_seam(big, BUFFER, '\x1aG1 X999. Y999.\n'),
        # a NUL inside a line longer than a piece, across the seam
        'seam_nul_long_line.nc': 'nolines\n' + at_seam(big, BUFFER - 300, long_line + '\0' + long_line + '\n'),
        # CR-LF throughout, past 64 KiB: two seams
        'two_seams_crlf.nc': 'isom div=100\n' + blocks(3600, '\r\n'),
    }


# ---- session: scenario sessions in the session target's folder ------------

SESSION_SCENARIOS = [
    'host/drawing_add', 'host/drawing_open', 'host/drawing_polylines', 'host/import_stop',
    'host/errors/answer_never_asked', 'host/errors/command_while_input_open',
    'host/errors/line_in_dialog', 'host/errors/unterminated_quote', 'import/bad_input',
    'import/commands', 'import/rules', 'import/stop', 'label/drag_image', 'label/ortho',
    'label/shift_latch', 'label/snap_arc', 'label/snap_not_a_number', 'label/texts_at_point',
    'dialogs/isoopt_add_full', 'dialogs/isoopt_edit_row', 'dialogs/isoopt_move_rows',
    'dialogs/explopt_ok', 'explode/mixed_undo', 'explode/open_dxf', 'explode/reduction',
    'shell/key_path', 'shell/information',
]


def session_file_name(name):
    """A file name of a scenario as one of the session target's folder."""
    lower = name.lower()
    if lower.endswith('.nc') and not lower.startswith('missing'):
        return 'a.nc'
    if lower.endswith('.dxf'):
        return 'd.dxf'
    if lower.endswith('.png') or lower.endswith('.svg'):
        return name[:-4] + '.txt'
    if name == '.':
        return 'missing.nc'
    return name


def session_line(line):
    m = re.match(r'^(\s*)(open|save|file|type)(\s+)(\S.*?)\s*$', line)
    if not m or m.group(4) == 'cancel':
        return line
    return m.group(1) + m.group(2) + m.group(3) + session_file_name(m.group(4))


def session_seeds():
    seeds = {}
    for name in SESSION_SCENARIOS:
        with open(os.path.join(SCENARIOS, name + '.session')) as f:
            text = ''.join(session_line(line.rstrip('\n')) + '\n' for line in f)
        seeds[name.replace('/', '_') + '.session'] = text
    return seeds


# ---- reg_file: the scenarios' registry files, and as regedit exports them --

def reg_seeds():
    seeds = {}
    for name in ('shell/settings_load', 'host/damaged_registry', 'explode/by_length'):
        with open(os.path.join(SCENARIOS, name + '.reg'), 'rb') as f:
            seeds[os.path.basename(name) + '.reg'] = f.read()
    with open(os.path.join(EXAMPLES, 'rules.reg'), 'rb') as f:
        rules = f.read()
    text = rules.decode('latin-1').replace('\n', '\r\n')
    seeds['rules.reg'] = rules
    seeds['rules_utf16.reg'] = b'\xff\xfe' + text.encode('utf-16-le')
    old = text.replace('Windows Registry Editor Version 5.00', 'REGEDIT4', 1)
    seeds['rules_regedit4.reg'] = ('; exported\r\n' + old).encode('latin-1')
    seeds['kinds.reg'] = (
        'Windows Registry Editor Version 5.00\n\n'
        '[HKEY_CURRENT_USER\\Software\\A\\]\n@="default"\n"s"="x\\"y\\\\z"\n'
        '"d"=dword:0000ffff\n"e"=hex(2):25,00,00,00\n"b"=hex:00,01,\\\n  02\n'
        '"Tab"=hex(1):09,00\n\n[hkey_current_user\\software\\a]\n"S"="again"\n'
        '; a comment\n[HKEY_CURRENT_USER\\Empty]\n').encode('latin-1')
    return seeds


def write(target, seeds):
    folder = os.path.join(HERE, 'corpus', target)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), 'wb') as out:
            out.write(data.encode('latin-1') if isinstance(data, str) else data)


if __name__ == '__main__':
    write('settings', settings_seeds())
    write('ncpoint', ncpoint_seeds())
    write('explode', explode_seeds())
    write('picture', picture_seeds())
    write('nc_program', nc_seeds())
    write('session', session_seeds())
    write('reg_file', reg_seeds())
