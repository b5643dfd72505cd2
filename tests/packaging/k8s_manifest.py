#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The Brevimo developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Structure of packaging/k8s/brevimo-job.yaml, without a cluster: an Indexed Job whose
completions equal the N of its --shard, which takes the completion index, never restarts a
pod in place, retries per index, and mounts a ReadWriteMany volume and the settings ConfigMap.
Exits 77 (skip) without python3-yaml."""
import re
import sys

try:
    import yaml
except ImportError:
    print("SKIPPED: python3-yaml is not installed (scripts/install-deps.sh installs it)")
    sys.exit(77)

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)


with open(sys.argv[1], encoding="utf-8") as f:
    docs = [d for d in yaml.safe_load_all(f) if d]
by_kind = {}
for d in docs:
    by_kind.setdefault(d.get("kind"), []).append(d)



def desired(obj):
    """The desired state of a Kubernetes object (the API names that field "spec")."""
    return obj.get("spec", {})


jobs = by_kind.get("Job", [])
check(len(jobs) == 1, "one Job")
job = jobs[0] if jobs else {}
run = desired(job)
check(job.get("apiVersion") == "batch/v1", "Job is batch/v1")
check(run.get("completionMode") == "Indexed", "completionMode Indexed")
completions = run.get("completions")
check(isinstance(completions, int) and completions > 0, "completions is a number")
check(run.get("parallelism", 0) <= (completions or 0), "parallelism not above completions")
check(isinstance(run.get("backoffLimitPerIndex"), int), "backoffLimitPerIndex set")
pod = desired(run.get("template", {}))
check(pod.get("restartPolicy") == "Never", "restartPolicy Never (backoffLimitPerIndex needs it)")
containers = pod.get("containers", [])
check(len(containers) == 1, "one container")
c = containers[0] if containers else {}
command = " ".join(c.get("command", []) + c.get("args", []))
shard = re.search(r'--shard\s+"?\$\{?JOB_COMPLETION_INDEX\}?/(\$\{?N\}?|\d+)"?', command)
check(shard is not None, "--shard takes $JOB_COMPLETION_INDEX")
if shard:
    n = shard.group(1)
    if not n[0].isdigit():
        m = re.search(r"\bN=(\d+)", command)
        n = m.group(1) if m else None
    check(n is not None and int(n) == completions, "N of --shard equals completions")
check("--files-from" in command, "a frozen input list")
check("--report" in command and "JOB_COMPLETION_INDEX" in command.split("--report")[1]
      and "HOSTNAME" in command.split("--report")[1], "one report per share and attempt")
check(re.search(r"\bexec\s+brevimo-cli\b", command) is not None, "brevimo-cli gets the SIGTERM")

volumes = {v["name"]: v for v in pod.get("volumes", [])}
mounts = {m["name"]: m for m in c.get("volumeMounts", [])}
check(set(volumes) <= set(mounts), "every volume mounted")
claims = {d["metadata"]["name"]: d for d in by_kind.get("PersistentVolumeClaim", [])}
rwx = [v for v in volumes.values() if "persistentVolumeClaim" in v and
       "ReadWriteMany" in desired(claims.get(v["persistentVolumeClaim"]["claimName"], {}))
       .get("accessModes", [])]
check(len(rwx) == 1, "a ReadWriteMany claim of this file")
maps = {d["metadata"]["name"]: d for d in by_kind.get("ConfigMap", [])}
conf = [v for v in volumes.values() if "configMap" in v and v["configMap"]["name"] in maps]
check(len(conf) == 1, "the settings ConfigMap mounted")
if conf:
    mount = mounts[conf[0]["name"]]["mountPath"]
    files = maps[conf[0]["configMap"]["name"]].get("data", {})
    check(any(f"--config {mount}/{name}" in command for name in files),
          "--config names the ConfigMap's file")
    check(all("[Options]" in text for text in files.values()), "settings under [Options]")
sec = pod.get("securityContext", {})
check(sec.get("runAsNonRoot") is True and sec.get("runAsUser", 0) != 0, "not root")

for f in failures:
    print("FAILED:", f)
sys.exit(1 if failures else 0)
