#!/bin/sh
# One leg of `make test-legs`: configures, builds and runs CTest in a build
# directory of its own, saying as it goes what it is doing, one line a phase
# and one a minute while a phase lasts; each phase's output goes to a log,
# which is shown when the phase fails.
#   tests/legs/leg.sh NAME BUILD_DIR BUILD_JOBS TEST_JOBS [CMAKE_OPTION...]
# An empty BUILD_JOBS builds with the jobs of the calling make's jobserver.
set -u
name=$1 dir=$2 build_jobs=$3 test_jobs=$4
shift 4

start=$(date +%s)
since() { echo $(($(date +%s) - $1)); }
say() { echo "leg $name: $*"; }

# The tests CTest has started and not yet finished, from its log's "Start
# N: name" and "Test #N: name" lines: at most three names, then a count.
running_tests() {
    awk '$1 == "Start" { n = $2; sub(":", "", n); run[n] = $3 }
         match($0, /Test +#[0-9]+:/) { n = substr($0, RSTART, RLENGTH); gsub(/[^0-9]/, "", n); delete run[n] }
         END { k = 0; for (n in run) { k++; if (k <= 3) s = s (k > 1 ? ", " : "") run[n] }
               if (k > 3) s = s " and " (k - 3) " more"; if (k) print s }' "$1"
}

# How far a phase has come, from the last progress mark in its log: the
# build's percentage, or CTest's count of tests done and the tests running.
progress() {
    case $1 in
    building) mark=$(grep -o '^\[ *[0-9]*%\]' "$2" | tail -n 1 | tr -d '[] ') ;;
    testing)
        mark=$(grep -o '[0-9]*/[0-9]* Test' "$2" | tail -n 1 | sed 's/ Test/ tests done/')
        running=$(running_tests "$2")
        [ -n "$running" ] && mark="${mark:+$mark, }running $running" ;;
    *) mark= ;;
    esac
    [ -n "$mark" ] && printf ', %s' "$mark"
}

# run PHASE LOG COMMAND...: runs the command with its output in LOG, saying
# every minute that it still runs; returns its status.
run() {
    phase=$1 log=$2
    shift 2
    phase_start=$(date +%s)
    "$@" >"$log" 2>&1 &
    pid=$!
    ticks=0
    while kill -0 "$pid" 2>/dev/null; do
        sleep 1
        ticks=$((ticks + 1))
        if [ $((ticks % 60)) -eq 0 ] && kill -0 "$pid" 2>/dev/null; then
            say "still $phase$(progress "$phase" "$log"), $(since "$phase_start") s so far"
        fi
    done
    wait "$pid"
}

failed() {
    say "FAILED while $1 after $(since "$start") s; from $2:"
}

say "configuring ($dir.configure.log)"
run configuring "$dir.configure.log" cmake -S . -B "$dir" "$@" || {
    failed configuring "$dir.configure.log"
    cat "$dir.configure.log"
    exit 1
}
configured=$(since "$start")
# What the configure left out of this leg, and why, in its own words.
sed -n 's/^-- Leg note: /leg '"$name"': /p' "$dir.configure.log"

if [ -n "$build_jobs" ]; then
    say "building, $build_jobs jobs ($dir.build.log)"
    set -- -j "$build_jobs"
else
    say "building, on the jobs make shares out ($dir.build.log)"
    set --
fi
run building "$dir.build.log" cmake --build "$dir" "$@" || {
    failed building "$dir.build.log"
    tail -n 50 "$dir.build.log"
    exit 1
}
built=$(since "$start")

say "testing, $test_jobs at a time ($dir.test.log)"
run testing "$dir.test.log" ctest --test-dir "$dir" --output-on-failure -j "$test_jobs" || {
    failed testing "$dir.test.log"
    grep -v ' Passed ' "$dir.test.log"
    timed_out=$(sed -n 's/^ *[0-9]*\/[0-9]* Test *#[0-9]*: \([^ ]*\) .*\*\*\*Timeout.*/\1/p' "$dir.test.log")
    [ -n "$timed_out" ] && say "ran out of time:" $timed_out
    exit 1
}
total=$(since "$start")
say "passed in $total s (configuring $configured s, building $((built - configured)) s," \
    "testing $((total - built)) s)"
