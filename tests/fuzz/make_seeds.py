#!/usr/bin/env python3
"""Writes the starting seeds of every fuzz target's corpus (small, readable
where the input is text). Crash inputs found later sit beside them, named
crash-<what>. Run from anywhere; it only adds or rewrites seed-* files."""
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))


def seed(target, name, data):
    folder = os.path.join(here, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode()
    with open(os.path.join(folder, "seed-" + name), "wb") as f:
        f.write(data)


# --input scripts
seed("fuzz_input_script", "keys", "1:left;2:+right;30:-right\n40:space")
seed("fuzz_input_script", "pad", "5:pad_a;6:+pad_left_shoulder;9:-pad_left_shoulder;10:pad_left")
seed("fuzz_input_script", "taps", "1:tap@270,480\n3:tap@0.5,1e3;4:escape")
seed("fuzz_input_script", "bad", "0:left")

# rich text: 11 style bytes (size 2, alignment, vertical, spacing, wrap, box 4 x 2), then the text
def style(size=72, align=1, vertical=1, spacing=10, wrap=0, x=2000, y=2000, w=1080, h=400):
    return (struct.pack("<H", size) + bytes([align, vertical, spacing, wrap]) +
            struct.pack("<HHHH", x, y, w, h))

seed("fuzz_rich_text", "plain", style() + b"Whisker Deep")
seed("fuzz_rich_text", "tags", style(wrap=1, w=300) +
     "<color=#FF8800FF>level</color> <size=48>12</size>\n<color=red>\u03d5 250</color>".encode())
seed("fuzz_rich_text", "nested", style(align=2, vertical=2) +
     b"<size=20><color=#00ff00>a<size=90>b</size></color></size></color><size=0>x<color=#12>y")
seed("fuzz_rich_text", "unicode", style(align=0, vertical=0, wrap=1, w=60) +
     "\u00fcber die \u7403 und \U0001f431 \u01f4\u039e\u03a5 \xff".encode("utf-8", "surrogatepass"))

# replays
start = ("start level=2 seed=7b1dcdaf.e220a839.a1b965f4.6e789e6a clock=0x0p+0 unscaled_clock=0x0p+0 "
         "screen=540x960 fullscreen=0 fixed_step=0x1.111112p-6 max_step=0x1.555556p-2 time_scale=0x1p+0 "
         "frame_rate=60 ads=panel prefs=3 \"cur_lvl\" int 2 \"default_resolution_x\" real 0x1.0ep+10 "
         "\"cur_boat\" text \"tea\\\"cup\\x01\"\n")
seed("fuzz_replay", "short", "whiskerdeep-replay 1\n" + start +
     "t 1 0.016666666666666666\nt 2 0.016666666666666666\ni 2 key_down Right\n"
     "t 3 0.02\ni 3 key_up Right\ni 3 pointer_down 1 270 480.5\ni 3 pointer_up 1 270 480.5\n"
     "h 3 0123456789abcdef\n")
seed("fuzz_replay", "events", "whiskerdeep-replay 1\n# a comment\n\n" + start +
     "t 1 0\ni 1 pad_connect 0\ni 1 pad_down 0 pad_a\ni 1 pad_up -1 pad_left_shoulder\n"
     "i 1 wheel -1.5\ni 1 focus 0\ni 1 screen 1080 1920 1\ni 1 pointer_move 1 1 2\ni 1 pointer_down 2 3 4\n"
     "i 1 pad_disconnect 0\nh 1 ffffffffffffffff\r\n")
seed("fuzz_replay", "bad_order", "whiskerdeep-replay 1\n" + start + "t 2 0.1\nh 2 0000000000000000\n")

# command lines: NUL between arguments, two NULs before the content of file "f"
def args(*a, file=None):
    out = b"\0".join(x.encode() for x in a)
    if file is not None:
        out += b"\0\0" + file.encode()
    return out

seed("fuzz_command_line", "headless", args("--headless", "--frames", "600", "--data-dir", "/tmp/x", "--no-audio"))
seed("fuzz_command_line", "window", args("--window", "540x960", "--fullscreen", "--screenshot", "a.PNG",
                                         "--input", "1:left;2:tap@3,4", "--ad-outcome", "skip"))
seed("fuzz_command_line", "tools", args("--describe-level", "-1000000", "--bonus", "--write-icon", "64", "i.png"))
seed("fuzz_command_line", "autopilot", args("--autopilot", "--levels", "3", "--headless", "--report", "r.json",
                                            "--start-level", "7"))
seed("fuzz_command_line", "frame_times", args("--headless", "--frame-times", "f", "--record", "out.replay",
                                              file="# times\n0.016\n0x1p-6\n\n0.5\n"))
seed("fuzz_command_line", "replay", args("--replay", "f", "--state", "s.json",
                                         file="whiskerdeep-replay 1\n" + start + "t 1 0.016\nh 1 0000000000000000\n"))

# preference store: mode byte (0 raw file, 1 raw file and -wal, 2 rows), access byte (0 mod 8: read-only)
seed("fuzz_preference_store", "empty_file", bytes([0, 1]))
seed("fuzz_preference_store", "garbage", bytes([0, 1]) + b"SQLite format 3\0" + bytes(range(256)) * 2)
seed("fuzz_preference_store", "read_only_garbage", bytes([0, 0]) + b"not a store at all")
seed("fuzz_preference_store", "wal", bytes([1, 1]) + struct.pack("<H", 4) + b"\0\0\0\0" + b"\x37\x7f\x06\x82" * 8)

def row_value(kind, payload):
    if kind == 0:
        return bytes([0]) + struct.pack("<q", payload)
    if kind == 1:
        return bytes([1]) + struct.pack("<i", payload)
    if kind == 2:
        return bytes([2]) + struct.pack("<d", payload)
    if kind in (3, 4):
        return bytes([kind, len(payload)]) + payload
    return bytes([5])

rows = [
    (row_value(3, b"cur_lvl"), row_value(1, 1), row_value(1, 42)),
    (row_value(3, b"speed"), row_value(1, 2), row_value(2, 1e300)),
    (row_value(3, b"name"), row_value(1, 3), row_value(4, b"\xff\xfe blob")),
    (row_value(4, b"blob key"), row_value(1, 1), row_value(1, 7)),
    (row_value(3, b"odd kind"), row_value(1, 9), row_value(5, None)),
    (row_value(3, b"nan"), row_value(1, 2), row_value(5, None)),
    (row_value(3, b"wide"), row_value(1, 1), row_value(0, 1 << 40)),
]
body = bytes([len(rows)]) + b"".join(b"".join(r) for r in rows)
seed("fuzz_preference_store", "rows", bytes([2, 1]) + body + bytes([0, 0]))
seed("fuzz_preference_store", "rows_in_wal", bytes([2, 1]) + body + bytes([0, 1]))
seed("fuzz_preference_store", "rows_newer_format", bytes([2, 1]) + body + bytes([1, 0]))
seed("fuzz_preference_store", "rows_read_only", bytes([2, 0]) + body + bytes([6, 1]))

# save data: entry count, then per entry a key choice, a kind and a value
def key(index):  # one of the game's keys, by index in game_keys
    return bytes([index])

def int_value(v):
    return bytes([0, 2]) + struct.pack("<i", v)

def real_value(v):
    return bytes([1]) + struct.pack("<f", v)

def text_value(choice, index=0):
    return bytes([2, choice, index])

def hash_of(c):
    return (c * 7919) & 0xffffffff

def signed(v):
    return v - (1 << 32) if v >= 1 << 31 else v

entries = [key(0) + int_value(42), key(1) + int_value(1234), key(2) + int_value(signed(hash_of(1234))),
           key(8) + text_value(0, 1), key(10) + text_value(0, 14), key(11) + text_value(100, 2),
           key(12) + text_value(100, 7), key(13) + int_value(0), key(16) + int_value(1),
           key(17) + real_value(1080.0), key(18) + real_value(1920.0), bytes([100, 3]) + int_value(0),
           bytes([170, 4]) + int_value(2)]
seed("fuzz_save_data", "progress", bytes([len(entries)]) + b"".join(entries))
bad = [key(0) + int_value(2**31 - 1), key(1) + int_value(-5), key(2) + int_value(3),
       key(8) + int_value(1), key(10) + text_value(200) + b"\x06nobody", key(17) + real_value(float("nan")),
       key(18) + real_value(float("inf")), key(6) + int_value(-2**31), bytes([220, 3]) + b"odd" + int_value(1)]
seed("fuzz_save_data", "odd_values", bytes([len(bad)]) + b"".join(bad))
seed("fuzz_save_data", "empty", b"")
