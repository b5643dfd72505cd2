#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Brevimo developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The README's Slurm array job on a single-node Slurm started here: 200 short files in 4 shares,
# share 2 cancelled mid-run (scancel) and run again with the README's command. Then every input
# is converted exactly once, no output has a second copy, the last run of every share ended
# COMPLETED, and the merged report accounts for every input.
#   array-job.sh BREVIMO_CLI
# Starts munged, slurmctld and slurmd (as root, on their own ports, in a scratch folder) and
# stops them at the end. Exits 77 (CTest's skip) with the reason where that cannot be done.
set -uo pipefail

CLI=$(readlink -f "$1")
HERE=$(cd "$(dirname "$0")" && pwd)
README=$HERE/../../README.md
SHARES=4
FILES=200

skip() {
    echo "SKIPPED: $*"
    exit 77
}
fail() {
    echo "FAILED: $*"
    exit 1
}

[ "${BREVIMO_SLURM_TEST:-}" = 1 ] ||
    skip "starts munge and Slurm daemons as root; set BREVIMO_SLURM_TEST=1 to run it"
[ "$(id -u)" -eq 0 ] || skip "slurmd and munged are started as root here"
for tool in munged slurmctld slurmd sbatch scancel squeue scontrol sox python3; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (apt-get install slurm-wlm munge sox)"
done
[ -r /etc/munge/munge.key ] || skip "no /etc/munge/munge.key (the munge package makes one)"

W=$(mktemp -d /tmp/brevimo-slurm.XXXXXX)
chmod 755 "$W"
pids=()
cleanup() {
    scancel --quiet --name=brevimo 2>/dev/null
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    [ -f "$W/slurmd.pid" ] && kill "$(cat "$W/slurmd.pid")" 2>/dev/null
    [ -f "$W/slurmctld.pid" ] && kill "$(cat "$W/slurmctld.pid")" 2>/dev/null
    [ -f "$W/munge/pid" ] && kill "$(cat "$W/munge/pid")" 2>/dev/null
    sleep 1
    [ -n "${KEEP:-}" ] || rm -rf "$W"
}
trap cleanup EXIT

# munge on its own socket, so that a munged of the machine is left alone.
mkdir -p "$W/munge"
chown munge: "$W/munge"
runuser -u munge -- munged --socket="$W/munge/socket" --pid-file="$W/munge/pid" \
    --log-file="$W/munge/log" --seed-file="$W/munge/seed" ||
    skip "munged does not start here: $(tail -1 "$W/munge/log" 2>/dev/null)"
for _ in $(seq 50); do [ -f "$W/munge/pid" ] && break; sleep 0.1; done
[ -f "$W/munge/pid" ] || skip "munged wrote no pid file"

host=$(hostname -s)
mkdir -p "$W/state" "$W/spool"
cat >"$W/slurm.conf" <<CONF
ClusterName=brevimo-test
SlurmctldHost=$host
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$W/munge/socket
CredType=cred/munge
SlurmctldPort=16817
SlurmdPort=16818
StateSaveLocation=$W/state
SlurmdSpoolDir=$W/spool
SlurmctldPidFile=$W/slurmctld.pid
SlurmdPidFile=$W/slurmd.pid
SlurmctldLogFile=$W/slurmctld.log
SlurmdLogFile=$W/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
MpiDefault=none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
KillWait=60
MinJobAge=3600
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
JobCompType=jobcomp/filetxt
JobCompLoc=$W/jobcomp.txt
NodeName=$host CPUs=$(nproc) State=UNKNOWN
PartitionName=test Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$W/slurm.conf
slurmctld -i || skip "slurmctld does not start: $(tail -3 "$W/slurmctld.log")"
slurmd || skip "slurmd does not start: $(tail -3 "$W/slurmd.log")"
for _ in $(seq 100); do
    sinfo -h -o %T 2>/dev/null | grep -qx idle && break
    sleep 0.2
done
sinfo -h -o %T | grep -qx idle || skip "the node does not come up: $(tail -3 "$W/slurmd.log")"

# The library: 200 files of 20 seconds, and the frozen list.
mkdir -p "$W/music" "$W/job" "$W/out" "$W/bin"
sox -n -r 16000 -c 1 -b 16 "$W/music/t000.wav" synth 20 sine 440 gain -6 || fail "sox"
for i in $(seq 1 $((FILES - 1))); do cp "$W/music/t000.wav" "$(printf "%s/music/t%03d.wav" "$W" "$i")"; done
find "$W/music" -type f -print0 >"$W/job/inputs"
printf '[Options]\nOutputFormat=1000\nMP3BitRate=128\n' >"$W/job/brevimo.conf"
ln -s "$CLI" "$W/bin/brevimo-cli"
export PATH=$W/bin:$PATH ASAN_OPTIONS=detect_leaks=0

# The README's script, with its folders here and 4 shares.
awk '/<!-- slurm array job/ {on = 1; next} on && /^```sh/ {inside = 1; next}
     inside && /^```/ {exit} inside {print}' "$README" |
    sed -e "s#/shared#$W#g" -e "s/--array=0-15/--array=0-$((SHARES - 1))/" \
        -e "s/^N=16/N=$SHARES/" -e "s/--cpus-per-task=2/--cpus-per-task=1/" -e "s/-j 2/-j 1/" \
        >"$W/convert.sbatch"
grep -q 'exec brevimo-cli' "$W/convert.sbatch" || fail "no Slurm script found in the README"
cd "$W" || fail "cd"

wait_for_jobs() { # until no job of ours is pending or running
    for _ in $(seq 1800); do
        [ -z "$(squeue -h -n brevimo -o %i)" ] && return 0
        sleep 0.5
    done
    fail "jobs still running after 15 minutes: $(squeue)"
}
state_of() { # the states of the runs of share $1, in order
    python3 - "$1" <<'PY'
import re, sys
share = sys.argv[1]
for line in open("jobcomp.txt"):
    f = dict(re.findall(r"(\w+)=(\S*)", line))
    if f.get("Name") == "brevimo" and f.get("ArrayTaskId", "") == share:
        print(f.get("JobState"))
PY
}

first=$(sbatch --parsable convert.sbatch) || fail "sbatch: $first"
echo "submitted array job $first"
# Cancel share 2 once it has converted some of its files and is at work on the next.
share2=$(brevimo-cli --list --shard 2/$SHARES -0 --files-from job/inputs | cut -f1)
count2=$(echo "$share2" | wc -l)
for _ in $(seq 1200); do
    done2=0
    for f in $share2; do
        b=$(basename "$f" .wav)
        [ -f "out/$b.mp3" ] && done2=$((done2 + 1))
    done
    [ "$done2" -ge 3 ] && break
    sleep 0.25
done
[ "$done2" -lt "$count2" ] || fail "share 2 ended before it could be cancelled"
scancel "${first}_2"
echo "cancelled share 2 after $done2 of its $count2 files"
wait_for_jobs
[ "$(state_of 2 | tail -1)" = CANCELLED ] || fail "share 2 ended $(state_of 2 | tail -1), not CANCELLED"

# The README's rerun of one share.
second=$(sbatch --parsable --array=2 convert.sbatch) || fail "sbatch rerun: $second"
echo "reran share 2 as job $second"
wait_for_jobs

status=0
for k in $(seq 0 $((SHARES - 1))); do
    states=$(state_of "$k" | tr '\n' ' ')
    echo "share $k/$SHARES: $states"
    [ "$(state_of "$k" | tail -1)" = COMPLETED ] || status=1
done
[ $status -eq 0 ] || fail "a share did not end COMPLETED"

# The update rule's index and its lock are the shares' records, not outputs or leftovers.
records=(! -name .brevimo-index ! -name .brevimo-index.lock)
outputs=$(find out -type f "${records[@]}" | wc -l)
copies=$(find out -name '*_[0-9]*.mp3' | wc -l)
leftovers=$(find out -name '.*' "${records[@]}" | wc -l)
echo "outputs: $outputs, second copies: $copies, hidden leftovers: $leftovers"
[ "$outputs" -eq $FILES ] && [ "$copies" -eq 0 ] && [ "$leftovers" -eq 0 ] ||
    fail "expected $FILES outputs, no copies, no leftovers"

brevimo-cli --merge-reports -0 --files-from job/inputs job/reports/*.jsonl >merged.jsonl
merge_status=$?
tail -1 merged.jsonl
[ $merge_status -eq 0 ] || fail "merge exit status $merge_status"
python3 - "$FILES" job/reports/*.jsonl <<'PY' || fail "inputs converted other than once"
import collections, json, sys
files, reports = int(sys.argv[1]), sys.argv[2:]
converted = collections.Counter()
for r in reports:
    for line in open(r):
        o = json.loads(line)
        if o.get("type") == "file" and o.get("kind") == "converted":
            converted[o["input"]] += 1
once = sum(1 for n in converted.values() if n == 1)
print(f"reports: {len(reports)}; inputs converted exactly once: {once} of {files}")
sys.exit(0 if once == files and len(converted) == files else 1)
PY
echo "PASSED"
