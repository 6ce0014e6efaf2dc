#!/usr/bin/env python3
"""Writes a session of PATHS short two-point paths spread over the artboard, the
drawing the page's benchmark opens (bench/web/page-bench.mjs, largeSession), to
time simhost opening a large drawing:

    bench/large_session.py 100000 > /tmp/large.session
    perf stat build/native/simhost /tmp/large.session --svg /dev/null
"""
import math
import sys


# In doubles, as JavaScript computes it (the product passes 2^53 and is rounded),
# so that the numbers are the benchmark's.
def seeded(seed):
    state = float(seed)

    def random():
        nonlocal state
        state = math.fmod(state * 1103515245.0 + 12345.0, 2147483648.0)
        return state / 2147483648.0

    return random


def large_session(paths, styles=1):
    random = seeded(20240607)
    lines = ['document 1600 1000', 'layer Paths', 'style stroke #6b7b8c width 1']
    for i in range(paths):
        x = random() * 1560 + 20
        y = random() * 960 + 20
        dx = random() * 40 - 20
        dy = random() * 40 - 20
        if styles > 1:
            lines.append(f"style stroke {'#6b7b8c' if i % 2 == 0 else '#8c6b7b'} width 1")
        x, y = round(x, 2), round(y, 2)
        lines.append(f'path {x:.2f},{y:.2f} {x + round(dx, 2):.2f},{y + round(dy, 2):.2f}')
    lines += ['layer Drawing', 'style stroke #1d3557 width 2']
    return '\n'.join(lines) + '\n'


if __name__ == '__main__':
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 100000
    two_styles = len(sys.argv) > 2 and sys.argv[2] == '2'
    sys.stdout.write(large_session(count, 2 if two_styles else 1))
