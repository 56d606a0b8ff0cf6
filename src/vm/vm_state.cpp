/*
 * Defines the program's single VM state, g_vm, with default members.
 */
#include "vm/vm_state.h"

VmState g_vm;
