#!/bin/sh
# A small program that the menu starts: shows what system this is.
info="$(uname -srm)
$(. /etc/os-release 2>/dev/null && echo "$PRETTY_NAME")
Started from: $(pwd)"
if command -v zenity >/dev/null 2>&1; then
  exec zenity --info --title="About this computer" --text="$info"
elif command -v kdialog >/dev/null 2>&1; then
  exec kdialog --title "About this computer" --msgbox "$info"
elif command -v xmessage >/dev/null 2>&1; then
  exec xmessage -center -title "About this computer" "$info"
else
  printf '%s\n' "$info"
fi
