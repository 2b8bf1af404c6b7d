// The chat services follow the system's theme, not one the user once picked there.
(function () {
    try {
        if (window.top !== window)
            return;
        var host = location.hostname;
        var grok = host.indexOf('grok.') === 0;
        if (!grok && host.indexOf('chatgpt.') !== 0 && location.pathname.indexOf('/api/workspace/') !== 0)
            return;
        if (localStorage.getItem('theme') !== 'system')
            localStorage.setItem('theme', 'system');
        if (grok)
            return;
        var found = document.cookie.split(';').map(function (c) {
            return c.trim();
        }).filter(function (c) {
            return c.indexOf('codex_appearance_theme=') === 0;
        });
        if (found.length !== 1 || !/=system$/.test(found[0]))
            document.cookie = 'codex_appearance_theme=system; path=/; max-age=31536000; secure; samesite=lax';
    } catch (e) {
    }
})();
