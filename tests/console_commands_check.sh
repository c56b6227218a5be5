#!/bin/sh
# Long text and many commands typed at the console inside a level: the program goes on, every command
# the client keeps reaches the server and those past what it keeps are refused with a warning, a short
# command typed after them is still answered (the client game shows the server's reply to an unknown
# command, which comes after its replies to those before), and the level's game state went out once.
# The client game's messages end no line, so the texts are counted wherever they stand in the output.
# On the virtual clock (an idle remote's script), so the typing lands at the same moment of the level in
# every run.
# usage: console_commands_check.sh WORK_DIR PROGRAM
work=$1
program=$2
rm -rf "$work"
mkdir -p "$work" || exit 1
printf '0 0 hold 0\n' >"$work/idle.txt"
failed=0

# A run of COUNT copies of one letter.
letters() {
    head -c "$1" /dev/zero | tr '\0' "$2"
}

# expect NAME TEXT COMMANDS [REFUSED]: TEXT typed at flip 250 is COMMANDS commands for the server and
# REFUSED (none unless given) refused by the client, and "probe" is typed at flip 300.
expect() {
    name=$1
    text=$2
    commands=$3
    refused=${4:-0}
    out="$work/$name.txt"
    timeout 300 "$program" --flash "$work/flash_$name" --input "$work/idle.txt" --frames 400 \
        --console "250:$text" --console "300:probe" -- \
        +set developer 1 +set sv_showCommands 1 +set ui_autoContinue 1 +devmap sample_yard >"$out" 2>&1
    code=$?
    if [ "$code" -ne 0 ]; then
        echo "$name: exit code $code, expected 0"
        grep -a -E "Exception|ERROR|error" "$out" | cut -c1-200 | tail -n 5
        failed=1
        return
    fi
    got=$(grep -a -o "clientCommand: [0-9]* : qqqq" "$out" | wc -l)
    if [ "$got" -ne "$commands" ]; then
        echo "$name: the server ran $got of its commands, expected $commands"
        failed=1
    fi
    got=$(grep -a -o "WARNING: 128 commands wait for the server: \"qqqq[0-9]*\" refused" "$out" | wc -l)
    if [ "$got" -ne "$refused" ]; then
        echo "$name: $got of its commands refused, expected $refused"
        failed=1
    fi
    if ! grep -a -q "GAME_UNKNOWNCLIENTCOMMANDprobe" "$out"; then
        echo "$name: no reply to the command typed after the burst"
        failed=1
    fi
    sent=$(grep -a -o "SV_SendClientGameState() for" "$out" | wc -l)
    if [ "$sent" -ne 1 ]; then
        echo "$name: the game state was sent $sent times, expected once"
        failed=1
    fi
}

q300=$(letters 300 q)
q600=$(letters 600 q)
# One line of 10,240 characters: the console runs it as lines of at most 4,095 (three commands), each
# cut to what a reliable command holds.
expect long_line "$(letters 10240 q)" 3
expect three_of_600 "$q600;$q600;$q600" 3
expect eight_of_300 "$q300;$q300;$q300;$q300;$q300;$q300;$q300;$q300" 8
# More commands at once than the client keeps for the server: those past its 128 are refused.
expect past_the_ring "$(i=1; while [ $i -le 140 ]; do printf 'qqqq%d;' $i; i=$((i + 1)); done)" 128 12
exit $failed
