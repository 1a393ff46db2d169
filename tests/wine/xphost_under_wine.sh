#!/usr/bin/env bash
# The Windows runner under wine, called as the Linux runner is: the
# scenario script hands it the same arguments. XP_WINE_XPHOST names
# xphost.exe; the wine prefix is the caller's.
exec wine "${XP_WINE_XPHOST:?the path of xphost.exe}" "$@"
