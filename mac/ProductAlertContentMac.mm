#import "mac/ProductAlertContentMac.h"

#import "mac/ProductAlert.h"
#import "mac/TonvikStrings.h"

NSAlert* productAlertWithContent(const tonvik::mac::ProductAlertContent& content) {
    NSAlert* alert = productAlert();
    [alert setMessageText:tonvik::mac::ns(content.messageText)];
    [alert setInformativeText:tonvik::mac::ns(content.informativeText)];
    for (const std::string& title : content.buttonTitles) {
        [alert addButtonWithTitle:tonvik::mac::ns(title)];
    }
    return alert;
}

long runProductAlertModally(const tonvik::mac::ProductAlertContent& content) {
    return runProductAlert(productAlertWithContent(content));
}

tonvik::mac::ProductAlertRunner modalProductAlertRunner() {
    return [](const tonvik::mac::ProductAlertContent& content) {
        return runProductAlertModally(content);
    };
}
