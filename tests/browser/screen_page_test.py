"""The page at "/pantalla" in headless Chromium: the keys of a short
session (load, analyse the example, leave the tree) give the page the same
cells, character and attribute, and the same cursor, as the scripted back
end shows after the same keys; a page beyond the limit is told so; a page
that is left ends its session. A word classified (Actualitzar) and saved
(Gravar) is in the session's lexicon as downloaded, also after the tab was
frozen for most of the idle time; leaving then asks first, and not when
the lexicon is as it began. A lexicon file picked on the page starts the
session on it; a bad one is refused with its line. Six tabs of the program
leave a seventh tab the browser's connections (each talks over a WebSocket
of its own), and a tab without WebSockets works by long poll."""
import json
import os
import re
import time
import shutil
import subprocess
import sys
import tempfile
import urllib.error
import urllib.parse
import urllib.request

from browser_support import (DEADLINE, DevTools, Server, browser, close_browser, eventually,
                             need_browser, screenshot)

EXAMPLE = "el meu avi agafa el seu abric"


def scripted_run(helper, source, codes, lexicon=None):
    """The scripted back end's last screen after the PC codes, and the
    analisis.len of its folder then; `lexicon` (bytes) in the place of the
    shipped one."""
    folder = tempfile.mkdtemp(prefix="zorvalen-scripted-")
    try:
        for name in ("analisis.len", "analisis.hlp", "analisis.tut"):
            shutil.copy(os.path.join(source, "data", name), folder)
        if lexicon is not None:
            with open(os.path.join(folder, "analisis.len"), "wb") as f:
                f.write(lexicon)
        out = subprocess.run([helper, *map(str, codes)], cwd=folder, capture_output=True,
                             text=True, check=True).stdout
        j = json.loads(out)
        with open(os.path.join(folder, "analisis.len"), "rb") as f:
            saved = f.read()
        return ([[row["text"], row["atributs"]] for row in j["files"]], j["cursor"]), saved
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def scripted(helper, source, codes, lexicon=None):
    return scripted_run(helper, source, codes, lexicon)[0]


def health(server):
    with urllib.request.urlopen(server.url + "api/health", timeout=10) as answer:
        return json.loads(answer.read())


def page_cells(driver):
    return driver.execute_script("""
        const rows = [];
        const cells = Array.from(document.querySelectorAll('#pantalla .c'));
        for (let r = 0; r < 25; r++) {
          let text = '', attributes = '';
          for (let c = 0; c < 80; c++) {
            const s = cells[r * 80 + c];
            text += s.textContent;
            attributes += Number(s.dataset.a || 7).toString(16).padStart(2, '0');
          }
          rows.push([text, attributes]);
        }
        const at = cells.findIndex(s => s.classList.contains('cursor'));
        return [rows, [Math.floor(at / 80), at % 80]];""")


def press(driver, helper, source, codes, steps, lexicon=None):
    """Sends each step's browser keys, and waits for the page to show what
    the scripted back end shows after the PC codes so far; `codes` grows."""
    from selenium.webdriver.common.action_chains import ActionChains
    for number, (keys, pc_codes) in enumerate(steps, 1):
        ActionChains(driver).send_keys(*keys).perform()
        codes += pc_codes
        expected = scripted(helper, source, codes, lexicon)
        if not eventually(lambda: page_cells(driver) == list(expected)):
            got = page_cells(driver)
            raise AssertionError("step %d: the page shows\n%s\ninstead of\n%s" % (
                number, "\n".join(r[0] for r in got[0]), "\n".join(r[0] for r in expected[0])))
    return codes


def post(server, path):
    request = urllib.request.Request(server.url + path, data=b"", method="POST")
    with urllib.request.urlopen(request, timeout=DEADLINE) as answer:
        return json.loads(answer.read())


def download(url):
    with urllib.request.urlopen(url, timeout=DEADLINE) as answer:
        return answer.read()


def screen_data(driver, name):
    return driver.execute_script(
        "return document.getElementById('pantalla').dataset[arguments[0]] || null", name)


def leave_for(driver, address):
    """Leaves the page for `address` as a link would, and gives the DevTools
    events until the next page has loaded: a beforeunload dialog among them
    if the page asked first (chromedriver then accepts it)."""
    tools = DevTools(driver)
    try:
        enabled = tools.send("Page.enable")
        while tools.message().get("id") != enabled:
            pass
        driver.execute_script("setTimeout(() => { location.href = arguments[0]; }, 0)", address)
        return tools.events_until("Page.loadEventFired")
    finally:
        tools.close()


def told_it_goes(server):
    """Whether the server has answered the beacon of a page that goes."""
    with open(os.path.join(server.folder, "serve.log"), "rb") as f:
        return re.search(rb"POST /api/pantalla/[0-9a-f]{32}/tancar 202 ", f.read()) is not None


def asked_first(events):
    return any(e["method"] == "Page.javascriptDialogOpening" and
               e["params"]["type"] == "beforeunload" for e in events)


# The main menu's Actualitzar (three below Carregar), Substantius, a word
# and Esc; then Gravar, four below.
def add_noun(word):
    return [
        ([Keys.ARROW_DOWN] * 3 + [Keys.ENTER], [0, 80] * 3 + [13]),
        ([Keys.ARROW_DOWN, Keys.ENTER], [0, 80, 13]),
        ([word, Keys.ENTER], [*word.encode(), 13]),
        ([Keys.ESCAPE], [27]),
    ]


def save():
    return ([Keys.ARROW_DOWN] * 4 + [Keys.ENTER], [0, 80] * 4 + [13])


def lexicon_kept(program, helper, source):
    """Actualitzar and Gravar; the tab frozen for 29 minutes of the
    sessions' clock keeps its session; leaving asks first; a tab that says
    nothing for the idle time loses its session."""
    server = Server(program, source, ["--sessions", "1", "--test-clock"])
    driver = browser(1280, 900)
    try:
        driver.get(server.url + "pantalla")
        assert eventually(lambda: screen_data(driver, "versio")), "no screen"
        codes = press(driver, helper, source, [], [([Keys.ENTER], [13])])  # Carregar
        codes = press(driver, helper, source, codes, add_noun("gripau"))
        # Classified but not saved: the file is as it began.
        assert eventually(lambda: screen_data(driver, "lexicCanviat") == "0")
        codes = press(driver, helper, source, codes, [save()])
        assert eventually(lambda: screen_data(driver, "lexicCanviat") == "1"), \
            screen_data(driver, "lexicCanviat")
        expected_file = scripted_run(helper, source, codes)[1]
        assert b'sust("gripau")\r\n' in expected_file
        link = driver.find_element(By.ID, "baixa-lexic").get_attribute("href")
        assert download(link) == expected_file

        # Frozen (hidden first, as a phone does) while the sessions' clock
        # goes 29 minutes on: the page asks nothing all that while.
        session, screen = screen_data(driver, "sessio"), page_cells(driver)
        driver.execute_cdp_cmd("Page.setWebLifecycleState", {"state": "frozen"})
        assert post(server, "api/prova/rellotge?segons=1740") == {"sessions": 1}
        driver.execute_cdp_cmd("Page.setWebLifecycleState", {"state": "active"})
        driver.execute_cdp_cmd("Emulation.setFocusEmulationEnabled", {"enabled": True})
        assert eventually(lambda: screen_data(driver, "represa")), "the page did not come back"
        assert screen_data(driver, "sessio") == session and page_cells(driver) == screen
        assert not screen_data(driver, "acabada")
        assert download(link) == expected_file

        # Leaving asks first, since the session saved its lexicon; the page
        # that went is waited for 10 s of the clock, no more.
        assert asked_first(leave_for(driver, server.url)), "leaving did not ask"
        assert eventually(lambda: told_it_goes(server))
        assert post(server, "api/prova/rellotge?segons=9") == {"sessions": 1}
        assert post(server, "api/prova/rellotge?segons=2") == {"sessions": 0}

        # A page that says nothing for the idle time (frozen, or gone without
        # a word) loses its session, and is told so when it comes back.
        driver.get(server.url + "pantalla")
        assert eventually(lambda: screen_data(driver, "versio")), "no screen"
        driver.execute_cdp_cmd("Page.setWebLifecycleState", {"state": "frozen"})
        assert post(server, "api/prova/rellotge?segons=1801") == {"sessions": 0}
        driver.execute_cdp_cmd("Page.setWebLifecycleState", {"state": "active"})
        assert eventually(lambda: "La sessió s'ha acabat" in driver.find_element(By.ID, "avis").text)
    finally:
        close_browser(driver)
        server.close()


def uploaded_lexicon(program, helper, source):
    """A file picked on the page starts a session on it in the place of the
    tab's (within a limit of one session); a bad one is refused with its
    line, and the session goes on; leaving with the lexicon as it began asks
    nothing."""
    server = Server(program, source, ["--sessions", "1", "--test-clock"])
    driver = browser(1280, 900)
    folder = tempfile.mkdtemp(prefix="zorvalen-upload-")
    try:
        driver.get(server.url + "pantalla")
        assert eventually(lambda: screen_data(driver, "versio")), "no screen"
        first = screen_data(driver, "sessio")
        picker = driver.find_element(By.ID, "puja-lexic")
        bad = os.path.join(folder, "dolent.len")
        with open(bad, "wb") as f:
            f.write(b'sust("gat")\r\nverb(dorm)\r\n')
        picker.send_keys(bad)
        message = driver.find_element(By.ID, "avis-lexic")
        assert eventually(lambda: "la línia 2, «verb(dorm)»" in message.text), message.text
        assert screen_data(driver, "sessio") == first and health(server)["sessions"] == 1

        with open(os.path.join(source, "data", "analisis.len"), "rb") as f:
            mine = f.read() + b'sust("gripau")\r\n'
        good = os.path.join(folder, "meu.len")
        with open(good, "wb") as f:
            f.write(mine)
        driver.find_element(By.ID, "puja-lexic").send_keys(good)
        assert eventually(lambda: screen_data(driver, "sessio") not in (None, first)), \
            screen_data(driver, "sessio")
        assert health(server)["sessions"] == 1
        link = driver.find_element(By.ID, "baixa-lexic").get_attribute("href")
        assert download(link) == mine
        # Carregar loads it: the analysis knows the word.
        steps = [([Keys.ENTER], [13]), ([Keys.ARROW_UP, Keys.ENTER], [0, 72, 13]),
                 (["el gripau menja", Keys.ENTER], [*b"el gripau menja", 13])]
        press(driver, helper, source, [], steps, mine)
        assert "gripau  : substantiu" in driver.find_element(By.ID, "pantalla").text
        assert eventually(lambda: screen_data(driver, "lexicCanviat") == "0")
        assert not asked_first(leave_for(driver, server.url)), "leaving asked"
        assert eventually(lambda: told_it_goes(server))
        assert post(server, "api/prova/rellotge?segons=11") == {"sessions": 0}
    finally:
        shutil.rmtree(folder, ignore_errors=True)
        close_browser(driver)
        server.close()


def short_session(program, helper, source):
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys

    server = Server(program, source, ["--sessions", "1", "--leaving-seconds", "5"])
    driver = browser(1280, 900)
    other = None
    try:
        driver.get(server.url + "pantalla")
        assert eventually(lambda: driver.execute_script(
            "return document.getElementById('pantalla').dataset.versio")), "no screen"

        # Each step: the browser's keys and the PC codes of the same keys.
        steps = [
            ([Keys.ENTER], [13]),                       # Carregar: the lexicon loads
            ([Keys.ARROW_UP, Keys.ENTER], [0, 72, 13]),  # ANALITZAR
            ([EXAMPLE, Keys.ENTER], [*EXAMPLE.encode(), 13]),  # the words and their classes
            ([Keys.ENTER], [13]),                       # the tree
            ([Keys.ENTER], [13]),                       # the tree leaves: the prompt again
            ([Keys.ESCAPE], [27]),                      # the main menu
        ]
        codes = []
        for number, (keys, pc_codes) in enumerate(steps, 1):
            ActionChains(driver).send_keys(*keys).perform()
            codes += pc_codes
            expected = scripted(helper, source, codes)
            shown = eventually(lambda: page_cells(driver) == list(expected) and True) and \
                page_cells(driver)
            if not shown:
                got = page_cells(driver)
                raise AssertionError("step %d: the page shows\n%s\ninstead of\n%s" % (
                    number, "\n".join(r[0] for r in got[0]),
                    "\n".join(r[0] for r in expected[0])))
            if number == 4:
                assert "NUCL" in "".join(r[0] for r in expected[0])
                for width, height in ((360, 740), (1366, 768), (1920, 1080)):
                    driver.set_window_size(width, height)
                    screenshot(driver, "web-pantalla-%dx%d.png" % (width, height))
                driver.set_window_size(1280, 900)

        # The screens and keys went over the tab's WebSocket.
        assert driver.execute_script(
            "return document.getElementById('pantalla').dataset.via") == "websocket"
        # The cells are text: the page's own text holds the menu.
        assert "VOCABULARI" in driver.find_element(By.ID, "pantalla").text

        # A reload keeps the session: the same id, the same screen, no other session.
        def session_id():
            return driver.execute_script(
                "return document.getElementById('pantalla').dataset.sessio || null")
        before = session_id()
        last_screen = page_cells(driver)
        driver.refresh()
        assert eventually(lambda: session_id() == before and page_cells(driver) == last_screen), \
            (before, session_id())
        assert health(server)["sessions"] == 1, health(server)

        # The session's lexicon file (the starter one until its program saves
        # another) is the page's to download.
        link = driver.find_element(By.ID, "baixa-lexic")
        assert link.is_displayed() and link.get_attribute("download") == "analisis.len"
        with open(os.path.join(source, "data", "analisis.len"), "rb") as f:
            served = f.read()
        with urllib.request.urlopen(link.get_attribute("href"), timeout=10) as answer:
            disposition, body = answer.headers["Content-Disposition"], answer.read()
        assert disposition == 'attachment; filename="analisis.len"' and body == served, disposition
        try:
            urllib.request.urlopen(server.url + "api/pantalla/" + "0" * 32 + "/analisis.len",
                                   timeout=10)
            raise AssertionError("a session that does not exist gave its lexicon")
        except urllib.error.HTTPError as e:
            assert e.code == 404, e.code

        # Ctrl-Alt-Q gives the keys back to the page: then they are not sent.
        def sent():
            return int(driver.execute_script(
                "return document.getElementById('pantalla').dataset.enviades || 0"))
        before = sent()
        ActionChains(driver).key_down(Keys.CONTROL).key_down(Keys.ALT).send_keys("q") \
            .key_up(Keys.ALT).key_up(Keys.CONTROL).perform()
        assert driver.execute_script("return document.activeElement.id") == "obre-teclat"
        ActionChains(driver).send_keys("x").perform()
        # A phone's keyboard types into the box, without key names: sent as typed keys.
        driver.find_element(By.ID, "obre-teclat").click()
        assert driver.execute_script("return document.activeElement.id") == "teclat"
        driver.execute_script(
            "const t = document.getElementById('teclat'); t.value = 'ab';"
            "t.dispatchEvent(new InputEvent('input', {data: 'ab', inputType: 'insertText'}));")
        assert eventually(lambda: sent() == before + 2), (sent(), before)

        # The limit is one session: a second page is told so, in Catalan.
        other = browser(1000, 700)
        other.get(server.url + "pantalla")
        assert eventually(lambda: "sessions obertes" in other.find_element(By.ID, "avis").text), \
            other.find_element(By.ID, "avis").text
        # The page's own link opens the sentence page beside it, and the
        # session stays where it is.
        tabs = len(driver.window_handles)
        driver.find_element(By.LINK_TEXT, "Anàlisi d'una frase").click()
        assert eventually(lambda: len(driver.window_handles) == tabs + 1), driver.window_handles
        assert driver.execute_script(
            "return document.getElementById('pantalla').dataset.acabada || ''") == ""
        assert health(server)["sessions"] == 1, health(server)
        # Leaving the page ends its session (the page says so as it goes).
        driver.get(server.url)
        assert eventually(lambda: health(server)["sessions"] == 0), health(server)
    finally:
        if other:
            close_browser(other)
        close_browser(driver)
        server.close()


def screen_state(driver):
    return driver.execute_script("""
        const p = document.getElementById('pantalla');
        return {via: p.dataset.via || null, versio: Number(p.dataset.versio || 0),
                sessio: p.dataset.sessio || null, acabada: p.dataset.acabada || null,
                enviades: Number(p.dataset.enviades || 0)};""")


def type_a_key(driver):
    """An arrow key in the screen tab: it is sent, and a new screen comes."""
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.keys import Keys
    before = screen_state(driver)
    driver.execute_script("document.getElementById('pantalla').focus()")
    ActionChains(driver).send_keys(Keys.ARROW_DOWN).perform()
    return eventually(lambda: (lambda s: s["enviades"] == before["enviades"] + 1
                               and s["versio"] > before["versio"])(screen_state(driver)))


# The seventh tab's analysis must be done within this, from its opening: a
# bound many times what it takes, and short of what a tab waited while six
# long polls held the browser's six connections to the server (9 to 15 s).
SEVENTH_TAB_BOUND = 8.0
SENTENCE = "el gat dorm"


def open_screen_tabs(driver, server, count, sockets=True):
    """`count` tabs of /pantalla, each with its session shown; without
    sockets, the tabs' pages are loaded without WebSocket."""
    handles = []
    for number in range(count):
        if number > 0:
            driver.switch_to.new_window("tab")
        if not sockets:
            driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                   {"source": "delete window.WebSocket;"})
        driver.get(server.url + "pantalla")
        assert eventually(lambda: (lambda s: s["versio"] > 0 and s["via"])(screen_state(driver))), \
            screen_state(driver)
        handles.append(driver.current_window_handle)
    return handles


def seventh_tab(driver, server):
    """Opens the sentence's address on / in a new tab: the seconds until
    its analysis is shown, or None past the bound."""
    start = time.monotonic()
    driver.switch_to.new_window("tab")
    driver.get(server.url + "?frase=" + urllib.parse.quote(SENTENCE))
    done = eventually(lambda: driver.execute_script(
        "const d = document.getElementById('resultat-dades');"
        "return d && d.dataset.frase === arguments[0] &&"
        " !document.getElementById('resultat').getAttribute('aria-busy');", SENTENCE),
        SEVENTH_TAB_BOUND - (time.monotonic() - start))
    return time.monotonic() - start if done else None


def seven_tabs(program, source):
    server = Server(program, source, ["--sessions", "6"])
    driver = browser(1280, 900)
    try:
        handles = open_screen_tabs(driver, server, 6)
        took = seventh_tab(driver, server)
        assert took is not None, "the seventh tab's analysis was not done within %.0f s" % \
            SEVENTH_TAB_BOUND
        print("[figures] the seventh tab analysed within %.2f s of its opening" % took)
        # The six stayed connected, each on its socket and its own session,
        # and typing in one of them still works.
        states = []
        for handle in handles:
            driver.switch_to.window(handle)
            states.append(screen_state(driver))
        assert all(s["via"] == "websocket" and not s["acabada"] for s in states), states
        assert len({s["sessio"] for s in states}) == 6, states
        assert health(server)["sessions"] == 6, health(server)
        driver.switch_to.window(handles[2])
        assert type_a_key(driver), screen_state(driver)
    finally:
        close_browser(driver)
        server.close()


def without_sockets(program, source):
    """A browser that has no WebSocket: the tab asks by long poll and posts its keys."""
    server = Server(program, source, ["--sessions", "1"])
    driver = browser(1280, 900)
    try:
        open_screen_tabs(driver, server, 1, sockets=False)
        assert screen_state(driver)["via"] == "enquesta", screen_state(driver)
        assert type_a_key(driver), screen_state(driver)
    finally:
        close_browser(driver)
        server.close()


def main(program, helper, source):
    need_browser()
    global By, Keys
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    short_session(program, helper, source)
    lexicon_kept(program, helper, source)
    uploaded_lexicon(program, helper, source)
    seven_tabs(program, source)
    without_sockets(program, source)


if __name__ == "__main__":
    main(*sys.argv[1:4])
    seven_tabs(sys.argv[1], sys.argv[3])
    without_sockets(sys.argv[1], sys.argv[3])
