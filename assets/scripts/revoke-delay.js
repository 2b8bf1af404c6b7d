// A page often revokes a blob's address right after starting its download;
// the app reads the blob itself, so the revocation waits a minute.
(function () {
    try {
        var original = URL.revokeObjectURL;
        if (typeof original !== 'function')
            return;
        var delayed = function (url) {
            var receiver = this;
            setTimeout(function () {
                try {
                    original.call(receiver, url);
                } catch (e) {
                }
            }, 60000);
        };
        delayed.toString = function () {
            return Function.prototype.toString.call(original);
        };
        URL.revokeObjectURL = delayed;
    } catch (e) {
    }
})();
