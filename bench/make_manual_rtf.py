#!/usr/bin/python3
"""A long manual page as an office suite writes it in RTF, for the editor's
book bench: a page of HTML with headings, paragraphs of bold, italic and
monospaced runs in several fonts, bullet and numbered lists and tables, the
same every time (a fixed seed), converted to RTF by LibreOffice headless with
a profile of its own.

    make_manual_rtf.py OUT.rtf [SECTIONS]

SECTIONS (default 180) sets the length: 180 gives about 2.2 MB of RTF.
Writes OUT.rtf and, beside it, OUT.html (what LibreOffice read). Exits 2
when soffice is not installed."""
import os
import random
import shutil
import subprocess
import sys
import tempfile

WORDS = ('the option sets how the program reads its input and writes each record of the output file when '
         'a value is missing or the stream ends early; see also the section on exit status below').split()
FONTS = ('Liberation Serif', 'Liberation Sans', 'DejaVu Sans', 'Liberation Mono', 'DejaVu Serif')


def words(rng, n):
    return ' '.join(rng.choice(WORDS) for _ in range(n))


def run(rng):
    """A run of words, plain or in one of the forms a manual uses."""
    text = words(rng, rng.randint(3, 12))
    kind = rng.randrange(8)
    if kind == 0:
        return '<b>%s</b>' % text
    if kind == 1:
        return '<i>%s</i>' % text
    if kind == 2:
        return '<code>--%s</code>' % rng.choice(WORDS)
    if kind == 3:
        return '<span style="font-family: \'%s\'; font-size: %dpt">%s</span>' % (
            rng.choice(FONTS), rng.choice((9, 10, 11, 12, 14)), text)
    if kind == 4:
        return '<b><i>%s</i></b>' % text
    return text


def paragraph(rng):
    return '<p>%s.</p>' % ' '.join(run(rng) for _ in range(rng.randint(4, 10)))


def section(rng, number):
    out = ['<h2>%d. %s</h2>' % (number, words(rng, 4).title())]
    for sub in range(1, 4):
        out.append('<h3>%d.%d %s</h3>' % (number, sub, words(rng, 3).title()))
        out.extend(paragraph(rng) for _ in range(rng.randint(2, 4)))
        tag = 'ul' if rng.randrange(2) else 'ol'
        out.append('<%s>%s</%s>' % (tag, ''.join('<li>%s</li>' % ' '.join(run(rng) for _ in range(rng.randint(1, 4)))
                                                 for _ in range(rng.randint(3, 6))), tag))
        if sub == 2:
            rows = ['<tr><th>Option</th><th>Default</th><th>Meaning</th></tr>']
            for _ in range(rng.randint(4, 8)):
                rows.append('<tr><td><code>--%s</code></td><td>%d</td><td>%s</td></tr>' % (
                    rng.choice(WORDS), rng.randint(0, 999), ' '.join(run(rng) for _ in range(2))))
            out.append('<table border="1">%s</table>' % ''.join(rows))
        out.append('<pre>$ program --%s %s\n  %s</pre>' % (rng.choice(WORDS), words(rng, 3), words(rng, 8)))
    return '\n'.join(out)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out = os.path.abspath(sys.argv[1])
    sections = int(sys.argv[2]) if len(sys.argv) > 2 else 180
    soffice = shutil.which('soffice')
    if not soffice:
        print('soffice is not installed', file=sys.stderr)
        sys.exit(2)
    rng = random.Random(1)
    body = '\n'.join(section(rng, n) for n in range(1, sections + 1))
    html = os.path.splitext(out)[0] + '.html'
    with open(html, 'w', encoding='utf-8') as f:
        f.write('<!DOCTYPE html>\n<html><head><meta charset="utf-8"><title>program(1)</title></head>\n'
                '<body style="font-family: \'Liberation Serif\'">\n<h1>PROGRAM(1) User Manual</h1>\n%s\n'
                '</body></html>\n' % body)
    with tempfile.TemporaryDirectory(prefix='dravix_manual_') as work:
        subprocess.run([soffice, '-env:UserInstallation=file://' + work + '/profile', '--headless',
                        '--infilter=HTML (StarWriter)', '--convert-to', 'rtf:Rich Text Format', '--outdir', work,
                        html], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
        shutil.move(os.path.join(work, os.path.splitext(os.path.basename(html))[0] + '.rtf'), out)
    print('%s: %d bytes' % (out, os.path.getsize(out)))


if __name__ == '__main__':
    main()
