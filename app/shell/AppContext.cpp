#include "shell/AppContext.h"

// Members are built in their header order, so the real collaborators, settings, file list, scanner
// and output options all exist before any object that receives them.
AppContext::AppContext(Platform& platform, Options options)
    : platform_(platform),
      programFolder_(options.programFolder),
      scanner_(platform, options.folderReader ? *options.folderReader : diskFolderReader_, options.scanPumpIntervalMs),
      adder_(platform, settings_, busy_, fileList_, scanner_),
      editor_(platform, fileList_, busy_),
      samples_(platform, settings_, scanner_, options.programFolder),
      outputOptions_(platform, settings_),
      conversion_(platform, fileList_, outputOptions_, busy_,
                  options.converters ? *options.converters : embeddedConverters_,
                  options.fileOperations ? *options.fileOperations : diskFileOperations_,
                  options.runnerRoundMilliseconds)
{
}
