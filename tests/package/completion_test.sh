#!/bin/bash
# The bash completion: commands, their options, and the paired phones' names after --to.
# bash-completion's helpers are replaced by small stand-ins, so this runs without the package.
# Usage: completion_test.sh <completion file>
set -u
failures=0

_init_completion()
{
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    words=("${COMP_WORDS[@]}")
    cword=$COMP_CWORD
}
_filedir() { COMPREPLY=("<files>"); }
# shellcheck source=/dev/null
source "$1"

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
printf '[{"id":"a1","name":"Pixel 7"},{"id":"b2","name":"Nokia"}]' > "$data/peers.json"

expect()
{
    local want=$1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMPREPLY=()
    _dorvo
    local got="${COMPREPLY[*]}"
    if [[ $got != "$want" ]]; then
        echo "FAIL: '$*' completed to '$got', not '$want'"
        failures=$((failures + 1))
    fi
}

expect "send" dorvo se
expect "send devices pairing-code" dorvo ""
expect "--to" dorvo send --t
expect "--json" dorvo devices --j
expect "--qr" dorvo pairing-code --q
expect "<files>" dorvo send ""
expect "Pixel\\ 7" dorvo --data-dir "$data" send --to P
expect "Nokia" dorvo --data-dir "$data" send --to N
expect "" dorvo --data-dir "$data/none" send --to P

[[ $failures == 0 ]] && echo "ok"
exit $((failures > 0))
