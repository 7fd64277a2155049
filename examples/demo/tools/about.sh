#!/bin/sh
# A small program that the menu starts: shows what system this is. The
# launcher starts a shell script in a terminal window where the desktop has
# one, and the window closes when the script ends: so it waits for Enter.
# Without a terminal it shows a dialog. Windows users get about.bat instead.
info="$(uname -srm)
$(. /etc/os-release 2>/dev/null && echo "$PRETTY_NAME")
Started from: $(pwd)"
if [ -t 0 ] && [ -t 1 ]; then
  printf 'About this computer\n\n%s\n\nPress Enter to close this window. ' "$info"
  read -r _
elif command -v zenity >/dev/null 2>&1; then
  exec zenity --info --title="About this computer" --text="$info"
elif command -v kdialog >/dev/null 2>&1; then
  exec kdialog --title "About this computer" --msgbox "$info"
elif command -v xmessage >/dev/null 2>&1; then
  exec xmessage -center -title "About this computer" "$info"
else
  printf '%s\n' "$info"
fi
