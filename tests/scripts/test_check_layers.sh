#!/usr/bin/env bash
# The layering check on small trees: each case is one include in one file,
# and whether the check must pass or fail on it.
set -uo pipefail
check="$1"
failures=0

run_case() {  # <expect pass|fail> <file> <include line>
  local expect="$1" file="$2" include="$3"
  local tree
  tree="$(mktemp -d)"
  mkdir -p "$tree/$(dirname "$file")"
  printf '%s\n' "$include" > "$tree/$file"
  local out rc
  out="$("$check" "$tree" 2>&1)"
  rc=$?
  rm -rf "$tree"
  if [ "$expect" = pass ] && [ "$rc" -ne 0 ]; then
    echo "FAIL: $file with '$include' should pass: $out"
    failures=$((failures + 1))
  elif [ "$expect" = fail ] && { [ "$rc" -eq 0 ] || [[ "$out" != *": $file:1 "* ]]; }; then
    echo "FAIL: $file with '$include' should fail naming $file:1 (rc $rc): $out"
    failures=$((failures + 1))
  fi
}

run_case fail common/numeric.hpp    '#include "audio/player.hpp"'
run_case fail common/rng.cpp        '#include "generators/common/lcg.hpp"'
run_case fail audio/player.hpp      '#include "app/config.hpp"'
run_case fail audio/player.cpp      '  #  include "generators/common/lcg.hpp"'
run_case fail audio/x/deep.hpp      '#include "ui/ui_config.hpp"'
run_case fail generators/micro/m.cpp '#include "audio/sound_file.hpp"'
run_case fail generators/bank.cpp   '#include "app/startup.hpp"'
run_case fail app/engine.cpp        '#include "ui/window.hpp"'
run_case fail app/engine.cpp        '#include "tests/support/temp_folder.hpp"'
run_case fail ui/gui.cpp            '#include <tcl.h>'
run_case fail app/engine.cpp        '#include "tk.h"'
run_case pass ui/tk/interp.cpp      '#include <tk.h>'
run_case pass app/Tovra_main.cpp    '#include "ui/tk_window.hpp"'
run_case pass common/rng.cpp        '#include "common/rng.hpp"'
run_case pass audio/player.hpp      '#include "common/sound_units.hpp"'
run_case pass app/engine.cpp        '#include "generators/polybuffer/bank.hpp"'
run_case pass app/engine.hpp        '#include <nlohmann/json_fwd.hpp>'
run_case pass app/engine.cpp        '#include "nlohmann/json.hpp"'
run_case pass ui/ui_config.hpp      '#include "app/config.hpp"'
run_case pass tests/app/t.cpp       '#include "ui/ui_config.hpp"'
run_case pass bench/b.cpp           '#include "app/engine.hpp"'
run_case pass audio/player.cpp      '// #include "app/config.hpp" is gone'

if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "every case passed"
