#!/usr/bin/env python3
"""Prints the shipped entity list as "code=notation" lines for entitygen: the HTML 4 named entities of
quot, amp, lt, gt, of the Windows-1252 characters 128-159 that have one, and of 160-255."""
import html.entities

for code in range(1, 256):
    if code not in (34, 38, 60, 62) and code < 128:
        continue
    try:
        char = bytes([code]).decode("cp1252")
    except UnicodeDecodeError:
        continue
    name = html.entities.codepoint2name.get(ord(char))
    if name:
        print(f"{code}=&{name};")
