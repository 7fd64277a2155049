#!/bin/sh
# Started by the desktop when this medium is inserted (the freedesktop
# autostart convention for removable media): runs the launcher that lies
# beside this script, from its own folder.
here=$(dirname "$0")
exec "$here/brenvale"
