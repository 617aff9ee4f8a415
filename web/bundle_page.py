#!/usr/bin/python3
"""Joins the page's ES modules into one module, kalvendo-page.js as served: a first visit then
asks for one file where it asked for eleven, which brings the first frame sooner. Each module
keeps its own scope (a function that gives back what it exports), in the order of its imports.
The modules' forms are kept simple for this: imports of names from './file.js' on one line each,
exports as `export const|function|class NAME`; anything else stops the build.

usage: bundle_page.py OUTPUT ENTRY DIR...  (each module is looked for in the DIRs in turn)
"""

import os
import re
import sys

IMPORT = re.compile(r"^import \{([^}]*)\} from '\./([a-z-]+\.js)';\n", re.M)
EXPORT = re.compile(r"^export (?:const|function|class) ([A-Za-z_$][\w$]*)", re.M)


def scope_name(file_name):
    return "module_" + file_name[:-3].replace("-", "_")


def main():
    output, entry, dirs = sys.argv[1], sys.argv[2], sys.argv[3:]
    parts, done = [], set()

    def add(file_name):
        if file_name in done:
            return
        done.add(file_name)
        path = next((os.path.join(d, file_name) for d in dirs if os.path.exists(os.path.join(d, file_name))), None)
        if path is None:
            sys.exit(f"bundle_page.py: {file_name} is in none of {dirs}")
        with open(path, encoding="utf-8") as f:
            source = f.read()
        imports = IMPORT.findall(source)
        body = IMPORT.sub("", source)
        for line in body.splitlines():
            if re.match(r"\s*(import|export)\b", line) and not EXPORT.match(line):
                sys.exit(f"bundle_page.py: {file_name}: a form this joiner does not know: {line}")
        for _, imported in imports:
            add(imported)
        exports = EXPORT.findall(body)
        body = re.sub(r"^export ", "", body, flags=re.M)
        taken = "".join(f"const {{{names.strip()}}} = {scope_name(imported)};\n" for names, imported in imports)
        parts.append(f"// {file_name}\nconst {scope_name(file_name)} = (() => {{\n{taken}{body}"
                     f"return {{{', '.join(exports)}}};\n}})();\n")

    add(entry)
    with open(output, "w", encoding="utf-8") as f:
        f.write("// The page's modules (web/), joined at build time by web/bundle_page.py.\n" + "\n".join(parts))


if __name__ == "__main__":
    main()
