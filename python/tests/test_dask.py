"""Dask arrays: lazily built block by block, computed on a cluster of worker
processes, with the same bits as in this process."""
import numpy as np
import pytest

import quorvanta
from conftest import generated_cases, same_bits

da = pytest.importorskip("dask.array")
distributed = pytest.importorskip("distributed")


@pytest.fixture(scope="module")
def client():
    cluster = distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                       dashboard_address=None, host="127.0.0.1")
    with cluster, distributed.Client(cluster) as connected:
        yield connected


def test_a_cluster_of_processes_gives_the_same_bits(client):
    h, k, r, upper = generated_cases(200_000, seed=21)
    expected = quorvanta.bivnor(h, k, r)
    lazy = quorvanta.bivnor(da.from_array(h, chunks=25_000), da.from_array(k, chunks=40_000), r[0])
    assert isinstance(lazy, da.Array)
    assert same_bits(lazy.compute(), quorvanta.bivnor(h, k, r[0]))
    on_cluster = quorvanta.bivnor(da.from_array(h, chunks=25_000), k, r, threads=2)
    assert same_bits(client.compute(on_cluster).result(), expected)
    lower = quorvanta.bivnorm_cdf(da.from_array(h, chunks=50_000), k, r)
    assert same_bits(client.compute(lower).result(), quorvanta.bivnorm_cdf(h, k, r))
    tails = quorvanta.alnorm(da.from_array(h, chunks=30_000), da.from_array(upper, chunks=30_000))
    assert same_bits(client.compute(tails).result(), quorvanta.alnorm(h, upper))


def test_bad_arguments_are_refused_before_any_block_runs():
    with pytest.raises(ValueError):
        quorvanta.bivnor(da.zeros(10, chunks=5), 0.0, 0.5, threads=-1)


def test_out_with_a_dask_array_raises_instead_of_being_ignored():
    h = da.from_array(np.linspace(-2, 2, 100), chunks=30)
    for call in (lambda: quorvanta.bivnor(h, 0.5, 0.3, out=np.empty(100)),
                 lambda: quorvanta.alnorm(h, 1, out=np.empty(100)),
                 lambda: quorvanta.norm_cdf(h, out=np.empty(100))):
        with pytest.raises(TypeError, match="out= cannot be used with dask arrays"):
            call()


def test_unknown_chunk_sizes_work():
    import dask.array as da

    x = da.from_array(np.linspace(-3.0, 3.0, 100), chunks=10)
    selected = x[x > 0]  # chunk sizes unknown until computed
    assert any(np.isnan(c) for c in selected.chunks[0])
    plain = selected.compute()
    for got, expected in ((quorvanta.norm_cdf(selected), quorvanta.norm_cdf(plain)),
                          (quorvanta.bivnor(selected, 0.5, 0.3), quorvanta.bivnor(plain, 0.5, 0.3)),
                          (quorvanta.bvn_cdf(selected, selected, -0.2), quorvanta.bvn_cdf(plain, plain, -0.2))):
        assert same_bits(got.compute(), expected)
