#!/bin/sh
# SPDX-License-Identifier: MIT
# The check target: every test of the build folder $2, run by CTest $1 with as many at once as
# the machine has cores now (nproc honours the CPUs a job is confined to). CTest itself cannot be
# told "every core" without a number.
exec "$1" --test-dir "$2" --output-on-failure --parallel "$(nproc)"
