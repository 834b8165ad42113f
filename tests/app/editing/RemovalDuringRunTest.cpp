// Removal and clearing during a real conversion run: the run walks the list by position while
// the converter works, so neither may act until the run has ended.
#include "EditingFixture.h"

#include "conversion/ConversionTestSeams.h"
#include "shell/Pointer.h"

#include <QPushButton>
#include <QRadioButton>

namespace {
class RemovalDuringRun : public EditingFixture {
protected:
    void TearDown() override
    {
        desktop.onPump = nullptr;
        SetConverterBytesForTests(std::nullopt);
        EditingFixture::TearDown();
    }
    TempTree documents;
};

TEST_F(RemovalDuringRun, DeleteDoubleClickAndClearListWaitUntilTheRunHasEnded)
{
    // A converter that takes its time and writes nothing: the run waits on a real process.
    SetConverterBytesForTests(QByteArray("#!/bin/sh\nsleep 0.3\n"));
    const QStringList inputs{documents.file("a.psd"), documents.file("b.psd")};
    fill(inputs);
    QTest::mouseClick(form->Option2(), Qt::LeftButton);  // results beside the inputs

    int attempts = 0;
    desktop.onPump = [&] {
        if (!form->IsConverting || attempts > 0)
            return;
        ++attempts;
        EXPECT_EQ(form->MousePointer(), Pointer::Hourglass);
        list().setCurrentItem(list().topLevelItem(0));
        QTest::keyClick(&list(), Qt::Key_Delete);
        doubleClick(row(2));
        QTest::mouseClick(form->PushButton6(), Qt::LeftButton);
        EXPECT_EQ(list().texts(), inputs);
    };
    QTest::mouseClick(form->PushButton2(), Qt::LeftButton);

    EXPECT_EQ(attempts, 1);
    EXPECT_FALSE(form->IsConverting);
    EXPECT_EQ(list().texts(), inputs);
    // Once the run is over the same actions work.
    QTest::mouseClick(form->PushButton6(), Qt::LeftButton);
    EXPECT_EQ(list().count(), 0);
}
}  // namespace
