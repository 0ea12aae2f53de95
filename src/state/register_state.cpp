/*
 * Ties the ZEPDemo type to the name "ZEPDemo" for lookup.
 */
#include "state/register_state.h"

#include "state/ZEPDemo.h"

void register_state_classes() { rw::register_class<ZEPDemo>("ZEPDemo"); }
