#import "mac/ProductAlertContentMac.h"

#import "mac/ProductAlert.h"

NSAlert* productAlertWithContent(const tonvik::mac::ProductAlertContent& content) {
    NSAlert* alert = productAlert();
    [alert setMessageText:[NSString stringWithUTF8String:content.messageText.c_str()]];
    [alert setInformativeText:[NSString stringWithUTF8String:content.informativeText.c_str()]];
    for (const std::string& title : content.buttonTitles) {
        [alert addButtonWithTitle:[NSString stringWithUTF8String:title.c_str()]];
    }
    return alert;
}

long runProductAlertModally(const tonvik::mac::ProductAlertContent& content) {
    return [productAlertWithContent(content) runModal];
}

tonvik::mac::ProductAlertRunner modalProductAlertRunner() {
    return [](const tonvik::mac::ProductAlertContent& content) { return runProductAlertModally(content); };
}
