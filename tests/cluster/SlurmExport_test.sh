#!/usr/bin/env bash
# A 3-part export of 3 s at 320x192 through scripts/export-on-slurm on a one-node cluster of this
# machine, against the one-machine export of the same range: FFV1 with FLAC decodes to the same
# frames and samples; H.264 with AAC has the same frame count, duration and sample count, and its
# picture packets are the parts' packets.
# usage: SlurmExport_test.sh CAPTURE ARCHIVE EXPORT_ON_SLURM
set -euo pipefail
capture=$1 archive=$2 script=$3

skip() { echo "SKIP: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "starting munged, slurmctld and slurmd needs root"
for tool in munged slurmctld slurmd sbatch squeue sinfo ffmpeg ffprobe; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps installs it)"
done
[ -r /etc/munge/munge.key ] || skip "no munge key in /etc/munge (the munge package makes it)"

tmp=$(mktemp -d /tmp/tarvex-slurm.XXXXXX)
chmod 755 "$tmp"
stop() {
  for pidfile in "$tmp/slurmd.pid" "$tmp/slurmctld.pid" "$tmp/munged.pid"; do
    [ -s "$pidfile" ] && kill "$(cat "$pidfile")" 2>/dev/null || true
  done
  sleep 1
  rm -rf "$tmp"
}
trap stop EXIT
fail() { echo "FAIL: $*"; for log in "$tmp"/*.log "$tmp"/out/*.parts/*.log; do [ -f "$log" ] && { echo "--- $log"; tail -20 "$log"; }; done; exit 1; }

# munge on a socket of its own, so a munged already running here is left alone.
mkdir -p "$tmp/munge" "$tmp/state" "$tmp/spool" "$tmp/out"

# Before the cluster runs: one line saying so, exit 1, and no parts folder left behind.
if nocluster=$(SLURM_CONF="$tmp/absent.conf" TARVEX_CAPTURE=$capture "$script" "$tmp/out/early.mkv" 2 2>&1); then
  fail "export-on-slurm without a cluster succeeded: $nocluster"
fi
[ "$(printf '%s\n' "$nocluster" | wc -l)" = 1 ] || fail "without a cluster, more than one line: $nocluster"
[[ "$nocluster" == "export-on-slurm: no Slurm cluster answers here ("* ]] || fail "without a cluster: $nocluster"
[ ! -e "$tmp/out/early.parts" ] || fail "without a cluster, the parts folder was left behind"
echo "no cluster: $nocluster"
chmod 700 "$tmp/munge"
munged --force --socket="$tmp/munge/socket" --pid-file="$tmp/munged.pid" --log-file="$tmp/munged.log" \
  --seed-file="$tmp/munge/seed" || fail "munged did not start"

host=$(hostname -s)
port=$((20000 + RANDOM % 20000))
export SLURM_CONF="$tmp/slurm.conf"
cat > "$SLURM_CONF" <<CONF
ClusterName=tarvextest
SlurmctldHost=$host
SlurmctldPort=$port
SlurmdPort=$((port + 1))
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$tmp/munge/socket
CredType=cred/munge
StateSaveLocation=$tmp/state
SlurmdSpoolDir=$tmp/spool
SlurmctldPidFile=$tmp/slurmctld.pid
SlurmdPidFile=$tmp/slurmd.pid
SlurmctldLogFile=$tmp/slurmctld.log
SlurmdLogFile=$tmp/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
MpiDefault=none
ReturnToService=2
NodeName=$host CPUs=2 State=UNKNOWN
PartitionName=test Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
slurmctld -i || fail "slurmctld did not start"
slurmd || fail "slurmd did not start"
for _ in $(seq 60); do
  sinfo -h -o %T 2>/dev/null | grep -qE '^(idle|mixed)' && break
  sleep 0.5
done
sinfo -h -o %T | grep -qE '^(idle|mixed)' || fail "the node did not come up: $(sinfo 2>&1)"

export TARVEX_CAPTURE=$capture
common=(--archive "$archive" --size 320x192 --to 3)

wait_for() {  # job ids: waits until none is in the queue
  for _ in $(seq 240); do
    [ -z "$(squeue -h -j "$1" 2>/dev/null)" ] && return 0
    sleep 0.5
  done
  fail "jobs $1 did not finish"
}

hashes() {  # file, stream: one md5 per decoded frame of the stream
  ffmpeg -nostdin -v error -i "$1" -map "0:$2" -f framemd5 - | grep -v '^#' | awk -F, '{print $NF}'
}
packet_hashes() {  # file: one md5 per picture packet, as stored
  ffmpeg -nostdin -v error -i "$1" -map 0:v -c copy -f framemd5 - | grep -v '^#' | awk -F, '{print $NF}'
}
samples() { ffmpeg -nostdin -v error -i "$1" -map 0:a -f s16le - | wc -c; }
frames() { ffprobe -v error -select_streams v -count_packets -show_entries stream=nb_read_packets -of csv=p=0 "$1"; }
duration() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"; }

for codecs in "ffv1 flac mkv" "h264 aac mp4"; do
  read -r video audio extension <<<"$codecs"
  out="$tmp/out/joined-$video.$extension"
  submitted=$("$script" "$out" 3 "${common[@]}" --codec "$video" --audio "$audio") || fail "export-on-slurm: $submitted"
  echo "$submitted"
  ids=$(echo "$submitted" | sed -n 's/.*job array \([0-9]*\).*/\1/p;s/^join: job \([0-9]*\).*/\1/p' | paste -sd,)
  "$capture" "${common[@]}" --codec "$video" --audio "$audio" --video "$tmp/one-$video.$extension" >/dev/null 2>&1 \
    || fail "the one-machine export failed"
  wait_for "$ids"
  [ -f "$out" ] || fail "$out was not written"
  one="$tmp/one-$video.$extension"
  [ "$(frames "$out")" = "$(frames "$one")" ] || fail "$video: $(frames "$out") frames, one machine $(frames "$one")"
  [ "$(frames "$out")" = 180 ] || fail "$video: $(frames "$out") frames, not 180"
  [ "$(samples "$out")" = "$(samples "$one")" ] || fail "$video: the sample counts differ"
  [ "$(duration "$out")" = "$(duration "$one")" ] || fail "$video: duration $(duration "$out"), one machine $(duration "$one")"
  if [ "$video" = ffv1 ]; then
    cmp -s <(hashes "$out" v) <(hashes "$one" v) || fail "ffv1: the frames differ from the one-machine export's"
    cmp -s <(hashes "$out" a) <(hashes "$one" a) || fail "flac: the samples differ from the one-machine export's"
  else
    parts="$tmp/out/joined-$video.parts"
    cmp -s <(packet_hashes "$out") <(for k in 1 2 3; do packet_hashes "$parts/part-$k.mkv"; done) \
      || fail "h264: the joined picture packets are not the parts'"
  fi
  echo "$video/$audio: joined on the cluster, as the one-machine export"
done

# A missing part fails the join, which names it; --resume renders only that part again.
out="$tmp/out/joined-ffv1.mkv"
parts="$tmp/out/joined-ffv1.parts"
rm -f "$out" "$parts/part-2.mkv" "$parts/part-2.done"
submitted=$("$script" --resume "$out" 3 "${common[@]}" --codec ffv1 --audio flac)
echo "$submitted"
echo "$submitted" | grep -q "tasks 2 of 3" || fail "--resume did not submit part 2 alone: $submitted"
ids=$(echo "$submitted" | sed -n 's/.*job array \([0-9]*\).*/\1/p;s/^join: job \([0-9]*\).*/\1/p' | paste -sd,)
wait_for "$ids"
cmp -s <(hashes "$out" v) <(hashes "$tmp/one-ffv1.mkv" v) || fail "the resumed join differs"

# A part cut short after its task finished (its done mark still there) is one the join refuses:
# --resume checks the parts as the join does and renders that one again.
rm -f "$out"
size=$(stat -c %s "$parts/part-3.mkv")
truncate -s $((size / 2)) "$parts/part-3.mkv"
[ -e "$parts/part-3.done" ] || fail "part 3 has no done mark"
submitted=$("$script" --resume "$out" 3 "${common[@]}" --codec ffv1 --audio flac)
echo "$submitted"
echo "$submitted" | grep -q "tasks 3 of 3" || fail "--resume did not submit the damaged part 3 alone: $submitted"
echo "$submitted" | grep -q "^part 3: rendered again (.*part-3.mkv: damaged" || fail "--resume did not say why: $submitted"
ids=$(echo "$submitted" | sed -n 's/.*job array \([0-9]*\).*/\1/p;s/^join: job \([0-9]*\).*/\1/p' | paste -sd,)
wait_for "$ids"
cmp -s <(hashes "$out" v) <(hashes "$tmp/one-ffv1.mkv" v) || fail "the join after the damaged part differs"
echo "PASS"
