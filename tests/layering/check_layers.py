#!/usr/bin/env python3
"""The layering rule of docs/ARCHITECTURE.md as a test: every #include "folder/..." of a file under src/ must
name a folder that the file's own folder may use, and Qt headers appear only where Qt may be used (Qt Gui in
platform/qt, metafile and app, Qt Widgets in app). Prints each breach and exits 1 when there is one."""
import pathlib
import re
import sys

BELOW = {
    'platform': set(),
    'platform/qt': {'platform'},
    'metafile': {'platform', 'platform/qt'},
    'readers': {'platform'},
    'pixel': {'platform'},
    'encoders': {'platform'},
    'logo': {'platform', 'platform/qt', 'metafile', 'readers', 'pixel'},
    'pipeline': {'platform', 'readers', 'pixel', 'encoders', 'logo'},
    'cli': {'platform', 'readers', 'pixel', 'encoders', 'logo', 'pipeline'},
    'app': {'platform', 'platform/qt', 'metafile', 'readers', 'pixel', 'encoders', 'logo', 'pipeline'},
}
QT_GUI = {'platform/qt', 'metafile', 'app'}
QT_WIDGETS = {'app'}
WIDGET_HEADERS = re.compile(r'<Q(Widget|Dialog|Application|MainWindow|PushButton|Label|LineEdit|ComboBox|CheckBox|'
                            r'RadioButton|Slider|TabWidget|MessageBox|FileDialog|Menu|MenuBar|ProgressBar|'
                            r'GroupBox|Frame|Splitter|TreeView|HeaderView|GridLayout|VBoxLayout|HBoxLayout|Action)>')


def folder_of(path):
    parts = pathlib.PurePosixPath(path).parts
    return 'platform/qt' if parts[:2] == ('platform', 'qt') else parts[0]


def main():
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else 'src')
    breaches = []
    for f in sorted(src.rglob('*')):
        if f.suffix not in ('.h', '.cpp'):
            continue
        rel = f.relative_to(src).as_posix()
        own = folder_of(rel)
        if own not in BELOW:
            breaches.append(f'{rel}: folder {own} is not in the layering table')
            continue
        for n, line in enumerate(f.read_text(encoding='utf-8', errors='replace').splitlines(), 1):
            m = re.match(r'\s*#\s*include\s+"([^"]+)"', line)
            if m and '/' in m.group(1):
                target = folder_of(m.group(1))
                if target != own and target not in BELOW[own] and target in BELOW:
                    breaches.append(f'{rel}:{n}: {own} may not include {m.group(1)}')
            m = re.match(r'\s*#\s*include\s+<(Q[A-Za-z]*)>', line)
            if m and own not in QT_GUI:
                breaches.append(f'{rel}:{n}: {own} may not use Qt (<{m.group(1)}>)')
            elif m and own not in QT_WIDGETS and WIDGET_HEADERS.match('<' + m.group(1) + '>'):
                breaches.append(f'{rel}:{n}: only app may use Qt Widgets (<{m.group(1)}>)')
    for b in breaches:
        print(b)
    print(f'{len(breaches)} breaches of the layering rule' if breaches else 'the layering rule holds')
    return 1 if breaches else 0


if __name__ == '__main__':
    sys.exit(main())
