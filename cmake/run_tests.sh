#!/bin/sh
# SPDX-License-Identifier: MIT
# The check target: every test of the build folder $2, run by CTest $1 with as many at once as
# the machine has cores now (nproc honours the CPUs a job is confined to). CTest itself cannot be
# told "every core" without a number. SSP_TEST_EXCLUDE_LABEL, where set, leaves out the tests of
# that label (CI runs the install routes once, in a step of their own, not in every build type).
exec "$1" --test-dir "$2" --output-on-failure --parallel "$(nproc)" \
  ${SSP_TEST_EXCLUDE_LABEL:+--label-exclude "$SSP_TEST_EXCLUDE_LABEL"}
