// "Check All" and "Uncheck All" on a folder list of 100,000 rows just listed, the first click
// after the listing, when the list's model knows no row's place yet: the ticks set with one
// change report for all rows, beside the row-by-row ticks that report every row (the baseline),
// and beside the listing's own making of the rows.
#include "qt_application.h"
#include "workbench/windows/list_view.h"

#include <QList>
#include <QTreeWidgetItem>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

using namespace tl;

// A shown folder list, as the step 1 page has it.
ListView& folderList() {
    bench::ensureQtApplication();
    static ListView list;
    static const bool shown = [] {
        list.setHeaderLabels(
            {QStringLiteral("File Name"), QStringLiteral("Size"), QStringLiteral("Type")});
        list.resize(400, 300);
        list.show();
        return true;
    }();
    (void)shown;
    return list;
}

// The rows of a new listing, every one ticked.
void listRows(ListView& list, int rows) {
    QList<QTreeWidgetItem*> items;
    items.reserve(rows);
    for (int i = 0; i < rows; ++i) {
        auto* item = new QTreeWidgetItem({QStringLiteral("photo%1.jpg").arg(i),
                                          QStringLiteral("1.5 KB"), QStringLiteral("JPEG")});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Checked);
        items.append(item);
    }
    list.clear();
    list.addTopLevelItems(items);
}

void BM_FolderList_Listing(benchmark::State& state) {
    ListView& list = folderList();
    for (auto _ : state) listRows(list, int(state.range(0)));
    list.clear();
}
BENCHMARK(BM_FolderList_Listing)->Arg(100000)->Unit(benchmark::kMillisecond);

// The first "Uncheck All" after a listing, the ticks cleared by `uncheck`.
template <class Uncheck> void firstUncheckAll(benchmark::State& state, Uncheck uncheck) {
    ListView& list = folderList();
    for (auto _ : state) {
        state.PauseTiming();
        listRows(list, int(state.range(0)));
        state.ResumeTiming();
        uncheck(list);
    }
    list.clear();
}

// The ticks as they were set before: one change report per row.
void uncheckRowByRow(ListView& list) {
    for (int row = 0; row < list.topLevelItemCount(); ++row)
        list.topLevelItem(row)->setCheckState(0, Qt::Unchecked);
}

void uncheckAtOnce(ListView& list) {
    list.setTicks([](std::size_t) { return false; });
}

BENCHMARK_CAPTURE(firstUncheckAll, RowByRow, uncheckRowByRow)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(firstUncheckAll, OneReport, uncheckAtOnce)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

} // namespace
