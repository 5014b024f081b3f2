#!/usr/bin/env python3
"""Files the site build derives from the game's own: the characters its texts may draw (for the
font subset), the digest of its game files (as GameFilesDigest computes it), and the list of
music pieces fetched after the start, in the order the game first needs them.

  site_files.py glyphs OUT SOURCE...       every character in the sources, plus printable ASCII
  site_files.py digest OUT ROOT            fnv1a64 over ROOT's data/, graphic/ and music/
  site_files.py music SITE ROOT PACKED FIRST...   music/ but PACKED into SITE: FIRST..., then the rest
"""
import json
import os
import shutil
import sys


def glyphs(out, sources):
    chars = {chr(c) for c in range(0x20, 0x7F)}
    for path in sources:
        with open(path, encoding='utf-8') as f:
            chars.update(c for c in f.read() if c >= ' ')
    with open(out, 'w', encoding='utf-8') as f:
        f.write(''.join(sorted(chars)) + '\n')


def fnv(h, data):
    for b in data:
        h = ((h ^ b) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return h


def digest(out, root):
    files = []
    for folder in ('data', 'graphic', 'music'):
        for base, _, names in os.walk(os.path.join(root, folder)):
            for name in names:
                rel = os.path.relpath(os.path.join(base, name), root)
                files.append(tuple(rel.split(os.sep)))
    # Sorted as std::filesystem::path compares: component by component.
    files.sort(key=lambda parts: [p.encode() for p in parts])
    h = 0xcbf29ce484222325
    for parts in files:
        h = fnv(h, '/'.join(parts).encode() + b'\0')
        with open(os.path.join(root, *parts), 'rb') as f:
            data = f.read()
        h = fnv(h, data)
        h = fnv(h, len(data).to_bytes(8, 'little'))
    with open(out, 'w') as f:
        f.write('fnv1a64:%016x\n' % h)


def music(site, root, packed, first):
    """Copies every piece but the packed one into SITE/music and lists them in SITE/music.json."""
    rest = sorted(set(os.listdir(os.path.join(root, 'music'))) - set(first) - {packed})
    order = [n for n in first if n != packed] + rest
    os.makedirs(os.path.join(site, 'music'), exist_ok=True)
    for name in order:
        shutil.copyfile(os.path.join(root, 'music', name), os.path.join(site, 'music', name))
    with open(os.path.join(site, 'music.json'), 'w', encoding='utf-8') as f:
        json.dump(['music/' + n for n in order], f, ensure_ascii=False)


if __name__ == '__main__':
    what, out, args = sys.argv[1], sys.argv[2], sys.argv[3:]
    if what == 'glyphs':
        glyphs(out, args)
    elif what == 'digest':
        digest(out, args[0])
    elif what == 'music':
        music(out, args[0], args[1], args[2:])
    else:
        sys.exit('unknown: ' + what)
