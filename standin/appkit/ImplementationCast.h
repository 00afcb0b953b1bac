#pragma once

#import <Foundation/Foundation.h>

// A method's implementation as the function it is, and back: the runtime keeps every one as
// IMP, a call goes through the function's own type. The way through void (*)(), the generic
// function pointer, says the two types differ on purpose.
template <typename Function> Function implementationAs(IMP implementation) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(implementation));
}

template <typename Function> IMP asImplementation(Function function) {
    return reinterpret_cast<IMP>(reinterpret_cast<void (*)()>(function));
}
