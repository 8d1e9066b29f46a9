/*
 * Puts one sign-in provider and one controller into the global registry; the controller later
 * fetches the provider there.
 */
#include "sign_in_binding.h"

#include "core/registry.h"
#include "modules/sign_in/controllers/sign_in_controller.h"
#include "modules/sign_in/providers/sign_in_provider.h"

void SignInBinding::dependencies() {
    Registry &registry = Registry::global();
    registry.put(new SignInProvider(), true);
    registry.put(new SignInController(), true);
}
