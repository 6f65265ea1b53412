"""The package's functions over pandas Series and dask arrays."""
import math

import numpy as np

from ._arguments import _selector

def _is_dask(values):
    return any(type(v).__module__.split(".")[0] == "dask" for v in values)


def _is_other_array_type(values):
    # pandas, xarray and the like: let the ufunc protocol keep their labels;
    # masked arrays: numpy's own handling of ufuncs keeps their masks.
    return any((hasattr(type(v), "__array_ufunc__") and not isinstance(v, (np.ndarray, np.generic)))
               or isinstance(v, np.ma.MaskedArray) for v in values)


def _series_in(values):
    return any(type(v).__name__ == "Series" and type(v).__module__.split(".")[0] == "pandas" for v in values)


def _on_series(function, values, threads, selector=None):
    """pandas Series in any mix with scalars and arrays, aligned by label as
    np.add aligns two Series (an outer join of their indexes; a label
    missing from one gives NaN there), the result a Series on that index,
    with the Series' name when they share one.  selector is the position of
    alnorm's selector."""
    import pandas as pd

    series = [v for v in values if isinstance(v, pd.Series)]
    index = series[0].index
    for other in series[1:]:
        if not index.equals(other.index):
            index = index.join(other.index, how="outer")
    arguments = []
    missing = np.zeros(len(index), dtype=bool)
    # pandas' nullable dtypes (Float64, Int64, boolean): NA in gives NA out,
    # and the result is Float64, as numpy's ufuncs give it for such Series.
    nullable = False
    for position, value in enumerate(values):
        if not isinstance(value, pd.Series):
            arguments.append(value)
            continue
        # A label one Series lacks gives NaN there, whatever the library
        # would make of a NaN argument (alnorm(NaN, 1) is 0).
        missing |= ~index.isin(value.index)
        aligned = value.reindex(index)
        if pd.api.types.is_extension_array_dtype(aligned.dtype):
            nullable = True
            missing |= aligned.isna().to_numpy()
            # NA stands as a harmless value until the result is masked.
            aligned = aligned.to_numpy(dtype=np.float64, na_value=1.0)
            arguments.append(_selector(aligned) if position == selector else aligned)
        elif position == selector:
            # Filled with 0 where the label is missing, so that an integer
            # selector stays integer.
            arguments.append(_selector(value.reindex(index, fill_value=0).to_numpy()))
        else:
            arguments.append(aligned.to_numpy(dtype=np.float64))
    result = np.array(function(*arguments, threads=threads), dtype=np.float64, ndmin=1)
    names = {s.name for s in series}
    name = names.pop() if len(names) == 1 else None
    if nullable:
        masked = pd.array(result, dtype="Float64")
        masked[missing] = pd.NA
        return pd.Series(masked, index=index, name=name)
    result[missing] = np.nan
    return pd.Series(result, index=index, name=name)


def _on_dask(function, values, threads, out=None):
    if out is not None:
        raise TypeError("out= cannot be used with dask arrays: the result is a dask array, "
                        "computed later; write it with da.store or compute it first")
    import dask.array as da

    dask_values = [v for v in values if _is_dask((v,))]
    if any(math.isnan(size) for v in dask_values for size in v.shape):
        # Unknown chunk sizes (after a boolean selection, say) cannot be
        # broadcast: the dask arrays go blockwise as they are, chunk for
        # chunk, and anything else (scalars) to every block.
        return da.map_blocks(_BlockFunction(function, threads), *values, dtype=np.float64)
    arrays = da.broadcast_arrays(*(da.asarray(v) for v in values))
    return da.map_blocks(_BlockFunction(function, threads), *arrays, dtype=np.float64)


class _BlockFunction:
    """A package function with its threads count, picklable for dask workers."""

    def __init__(self, function, threads):
        self.function = function
        self.threads = threads

    def __call__(self, *blocks):
        return self.function(*blocks, threads=self.threads)
