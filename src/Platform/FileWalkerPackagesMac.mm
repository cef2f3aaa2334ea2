#include "Platform/FileWalkerInternals.h"

#import <AppKit/AppKit.h>

namespace kelvora {

bool systemTreatsAsPackage(const QByteArray& nativePath)
{
    @autoreleasepool {
        NSString* path = [[NSFileManager defaultManager]
            stringWithFileSystemRepresentation:nativePath.constData()
                                        length:NSUInteger(nativePath.size())];
        return path != nil && [[NSWorkspace sharedWorkspace] isFilePackageAtPath:path];
    }
}

} // namespace kelvora
