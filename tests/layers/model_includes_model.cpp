// A model file that stays within the model and the layers below it: it
// builds.
#include "arc/member_list.h"
#include "catalogue/catalogue.h"
#include "codecs/crc16.h"
#include "console/errors.h"
#include "fileops/copy_engine.h"
#include "platform/dos.h"
#include "squeeze/sq_format.h"

const char* modelThatStaysInside() { return ErrorTable[0]; }
