"""The cluster recipe of the README, as a script: text of every page of the
files named on the command line, on a local Dask cluster of two worker
processes, written as JSON lines (path, page, text, error)."""

import json
import logging
import sys

import dask.bag as db
from distributed import Client, LocalCluster

import pagelore

if __name__ == "__main__":
    paths = sys.argv[1:]
    with LocalCluster(n_workers=2, threads_per_worker=1, dashboard_address=None, silence_logs=logging.ERROR) as cluster, \
            Client(cluster) as client:
        bag = db.from_sequence(paths, npartitions=2).map(pagelore.extract_file, mode="plain").flatten()
        records = bag.compute()
        workers = len(client.scheduler_info()["workers"])
    print(json.dumps({"workers": workers}))
    for r in records:
        print(json.dumps([r.path, r.page, r.text, r.error]))
