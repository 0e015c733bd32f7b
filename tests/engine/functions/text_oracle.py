#!/usr/bin/python3
# The expected results of the text and conversion functions as Python
# computes them, one case a line: kind, arguments and result, tab-separated,
# each text as the hex of its UTF-8 bytes. Deterministic (fixed seed).
#   case kinds: UPPER, LOWER, LEN (text -> text / UTF-16 length),
#   CHAR (code -> text), BASE (number, radix -> digits), DECIMAL (digits, radix -> number)
import random

rng = random.Random(20261212)


def hx(s):
    return s.encode('utf-8').hex()


def pools():
    latin1 = [chr(c) for c in range(0xC0, 0x100) if c not in (0xD7, 0xF7)]
    ascii_ = [chr(c) for c in range(0x20, 0x7F)]
    greek = [chr(c) for c in range(0x391, 0x3AA) if c != 0x3A2] + [chr(c) for c in range(0x3B1, 0x3CA)]
    cyrillic = [chr(c) for c in range(0x410, 0x450)]
    emoji = [chr(c) for c in range(0x1F600, 0x1F650)]
    return [latin1, ascii_, greek, cyrillic, emoji]


def texts(n):
    ps = pools()
    out = ['straße', 'STRASSE', 'Ωμέγα', 'ПРИВЕТ мир', '\U0001F600x\U0001F64F', '']
    while len(out) < n:
        mix = [p for p in ps if rng.random() < 0.5] or [ps[1]]
        out.append(''.join(rng.choice(rng.choice(mix)) for _ in range(rng.randint(1, 12))))
    return out


def main():
    lines = []
    for t in texts(500):
        lines.append(('UPPER', hx(t), hx(t.upper())))
        lines.append(('LOWER', hx(t), hx(t.lower())))
        lines.append(('LEN', hx(t), str(len(t.encode('utf-16-le')) // 2)))
    for n in range(256):
        try:
            ch = bytes([n]).decode('cp1252')
        except UnicodeDecodeError:
            ch = chr(n)
        lines.append(('CHAR', str(n), hx(ch)))
    digits = '0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ'
    for _ in range(1000):
        radix = rng.randint(2, 36)
        value = rng.choice([rng.randint(0, 2 ** 53), rng.randint(0, 10 ** 6), rng.randint(0, 100)])
        v, text = value, ''
        while True:
            text = digits[v % radix] + text
            v //= radix
            if v == 0:
                break
        lines.append(('BASE', '%d,%d' % (value, radix), hx(text)))
        # DECIMAL reads what BASE wrote, in either case; values up to 2^53 are exact doubles.
        spelled = text.lower() if rng.random() < 0.5 else text
        lines.append(('DECIMAL', '%s,%d' % (hx(spelled), radix), str(int(spelled, radix))))
    for kind, a, b in lines:
        print('%s\t%s\t%s' % (kind, a, b))


if __name__ == '__main__':
    main()
