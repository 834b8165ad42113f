// "Load Sample/Example Files".
#include "shell/Form1.h"

#include "editing/SampleFiles.h"
#include "shell/ErrorTrap.h"

void Form1::PushButton7_Click()
{
    // No test of the busy pointer: samples may be added while a run is under way; they stand
    // after the entries that the run took at its start.
    ErrorTrap trap(QStringLiteral("in Velloran2021/08/31.Form1.PushButton7_Click "),
                   ErrorTrap::AfterReport::EndHandler);
    trap.step(100, [&] { LoadSampleFiles(*ListView1()); });
}
