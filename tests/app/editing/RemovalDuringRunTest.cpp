// Removal and clearing during a real conversion run: the run walks the list by position while
// the converter works, so neither may act until the run has ended.
#include "EditingFixture.h"

#include "support/TestDoubles.h"

#include <QPushButton>
#include <QRadioButton>

namespace {
class RemovalDuringRun : public EditingFixture {
protected:
    AppContext::Options options() override
    {
        AppContext::Options options = EditingFixture::options();
        options.converters = &converters;
        return options;
    }
    void TearDown() override
    {
        desktop.onPump = nullptr;
        EditingFixture::TearDown();
    }
    StandInConverters converters;
    TempTree documents;
};

TEST_F(RemovalDuringRun, DeleteDoubleClickAndClearListWaitUntilTheRunHasEnded)
{
    // A converter that takes its time and writes nothing: the run waits on a real process.
    converters.standIn = QByteArray("#!/bin/sh\nsleep 0.3\n");
    const QStringList inputs{documents.file("a.psd"), documents.file("b.psd")};
    fill(inputs);
    QTest::mouseClick(form->saveBesideOriginalOption(), Qt::LeftButton);  // results beside the inputs

    int attempts = 0;
    desktop.onPump = [&] {
        if (!app->conversion().isRunning() || attempts > 0)
            return;
        ++attempts;
        EXPECT_TRUE(busyPointer());
        view().setCurrentIndex(list().index(0));
        QTest::keyClick(&view(), Qt::Key_Delete);
        doubleClick(row(2));
        QTest::mouseClick(form->clearListButton(), Qt::LeftButton);
        EXPECT_EQ(list().paths(), inputs);
    };
    QTest::mouseClick(form->startButton(), Qt::LeftButton);

    EXPECT_EQ(attempts, 1);
    EXPECT_FALSE(app->conversion().isRunning());
    EXPECT_EQ(list().paths(), inputs);
    // Once the run is over the same actions work.
    QTest::mouseClick(form->clearListButton(), Qt::LeftButton);
    EXPECT_EQ(list().count(), 0);
}
}  // namespace
