#!/usr/bin/env python3
"""Decodes brenvale-check --json with Python's own parser and finds the texts
as the launcher shows them, whatever the setup file's encoding."""
import json
import subprocess
import sys

exe, folder = sys.argv[1], sys.argv[2]
out = subprocess.run([exe, "--json", "--no-display", folder], capture_output=True, check=False)
model = json.loads(out.stdout.decode("utf-8"))  # strict: fails on bytes that are not UTF-8
main = next(m for m in model["menus"] if m["file"] == "setup.ini" and m["menu"] == "MainMenu")
captions = [i["caption"] for i in main["items"]]
languages = [l["name"] for l in main["languages"]]
assert "Preis 5 \u20ac" in captions, captions
assert "\u00dcbersicht" in captions, captions
assert "Fran\u00e7ais" in languages, languages
# Nothing is lost: the exact bytes of a value that is not UTF-8 come along.
item = main["items"][captions.index("Preis 5 \u20ac")]
assert bytes.fromhex(item["caption_bytes"]) == b"Preis 5 \x80", item
lang = main["languages"][languages.index("Fran\u00e7ais")]
assert bytes.fromhex(lang["name_bytes"]) == b"Fran\xe7ais", lang
# The UTF-16 file's menu reads as text too.
en = next(m for m in model["menus"] if m["file"] == "en.ini" and m["menu"] == "MainMenu")
assert en["items"][0]["caption"] == "Overview", en
assert "caption_bytes" not in en["items"][0], en
# Findings are text: the control characters of the link arrive as characters
# a parser can hold, escaped in the JSON.
assert any("\x1b]0;owned\x07" in f["text"] for f in model["findings"]), model["findings"]
print("json decodes:", len(model["menus"]), "menus,", len(model["findings"]), "findings")
