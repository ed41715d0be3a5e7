/*
 * Takes BatchPipe through its three ends: a maker that finishes, one that fails and one that is
 * cancelled. The maker calls put for each item and then finish; the taker calls take until it
 * returns false or throws the maker's failure.
 */
#include "utils/batch_pipe.h"

#include <QtTest>

#include <atomic>
#include <thread>

class TestBatchPipe : public QObject {
    Q_OBJECT

private slots:
    void hands_over_every_item_in_order();
    void throws_the_makers_failure_after_the_batches_before_it();
    void cancel_stops_a_waiting_maker();
};

void TestBatchPipe::hands_over_every_item_in_order()
{
    BatchPipe<int> pipe(7, 2);
    std::thread maker([&pipe] {
        // 1000 is 142 times 7 plus 6, so finish must also hand over a batch that is not full.
        for (int i = 0; i < 1000; ++i)
            pipe.put(int(i));
        pipe.finish();
    });
    std::vector<int> taken;
    std::vector<int> batch;
    while (pipe.take(batch)) {
        QVERIFY(!batch.empty() && batch.size() <= 7);
        taken.insert(taken.end(), batch.begin(), batch.end());
    }
    maker.join();
    QCOMPARE(taken.size(), size_t(1000));
    for (int i = 0; i < 1000; ++i)
        QCOMPARE(taken[i], i);
    QVERIFY(!pipe.take(batch)); // the end stays the end
}

void TestBatchPipe::throws_the_makers_failure_after_the_batches_before_it()
{
    BatchPipe<int> pipe(2);
    // Nobody takes yet, so the default capacity has to hold all five items, or put would wait
    // forever.
    for (int i = 0; i < 5; ++i)
        pipe.put(int(i));
    pipe.finish(std::make_exception_ptr(std::runtime_error("record 6 is bad")));
    std::vector<int> batch;
    int items = 0;
    try {
        while (pipe.take(batch))
            items += int(batch.size());
        QFAIL("no failure");
    } catch (const std::runtime_error& error) {
        QCOMPARE(error.what(), "record 6 is bad");
    }
    QCOMPARE(items, 5);
}

void TestBatchPipe::cancel_stops_a_waiting_maker()
{
    BatchPipe<int> pipe(1, 1);
    std::atomic<bool> stopped = false;
    std::thread maker([&] {
        try {
            // Only the exception ends this loop; without it the join below would never return.
            for (int i = 0;; ++i)
                pipe.put(int(i)); // waits once a batch is waiting
        } catch (const PipeCancelled&) {
            stopped = true;
        }
        pipe.finish();
    });
    std::vector<int> batch;
    QVERIFY(pipe.take(batch));
    pipe.cancel();
    maker.join();
    QVERIFY(stopped);
}

QTEST_APPLESS_MAIN(TestBatchPipe)
#include "tst_batch_pipe.moc"
