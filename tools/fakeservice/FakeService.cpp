#include "fakeservice/FakeService.h"
