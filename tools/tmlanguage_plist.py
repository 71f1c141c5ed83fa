#!/usr/bin/env python3
"""The TextMate grammar in the property list format that Sublime Text reads
(a .tmLanguage file), made from the JSON one that VS Code reads.

    tmlanguage_plist.py GRAMMAR.json GRAMMAR.tmLanguage          write it
    tmlanguage_plist.py --check GRAMMAR.json GRAMMAR.tmLanguage  exit 1 unless
                                                                 it is up to date
"""
import json
import plistlib
import sys


def main(argv):
    check = argv[1:2] == ["--check"]
    source, target = argv[2:] if check else argv[1:]
    with open(source, encoding="utf-8") as f:
        data = plistlib.dumps(json.load(f), sort_keys=False)
    if not check:
        with open(target, "wb") as f:
            f.write(data)
        return 0
    with open(target, "rb") as f:
        if f.read() == data:
            return 0
    print(f"{target} is not made from {source}: make it again with\n"
          f"  python3 tools/tmlanguage_plist.py {source} {target}")
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
