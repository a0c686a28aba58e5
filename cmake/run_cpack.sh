#!/bin/sh
# SPDX-License-Identifier: MIT
# The deb target: CPack $1 with its configuration $2, under a fixed umask. The modes of the
# package's folders, and of the members of its outer archive, come from the umask of the process
# that makes them; without this the bytes of the package would depend on who built it.
umask 022
exec "$1" --config "$2"
