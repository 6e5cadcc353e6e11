#pragma once
// The canonical sort of a node's vials. Its result on equal vials decides
// which tube numbers an answer reports, so this is a middle-pivot quicksort
// in one fixed form (recursion on the left part, a loop on the right part),
// not std::sort: any other algorithm may order equal vials differently.
#include <utility>

namespace solver::detail {

// `compare(a, b)` returns 1 when a sorts before b, -1 when after, 0 when equal.
template <typename T, typename CompareFn>
void ExactQuickSort(T* items, int iLo, int iHi, CompareFn&& compare) {
    int i = iLo;
    do {
        i = iLo;
        int j = iHi;
        // The pivot keeps its value when swaps move it, so a copy will do.
        const T pivot = items[(iLo + iHi) / 2];
        do {
            while (compare(items[i], pivot) == 1)
                ++i;
            while (compare(items[j], pivot) == -1)
                --j;
            if (i <= j) {
                std::swap(items[i], items[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (iLo < j)
            ExactQuickSort(items, iLo, j, compare);
        iLo = i;
    } while (i < iHi);
}

}  // namespace solver::detail
