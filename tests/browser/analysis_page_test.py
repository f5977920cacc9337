"""The page at "/" in headless Chromium at a phone's, a laptop's and a
projector's size: running text recognised, the word list's labels equal to
the drawn tree's, the tree at a readable size next to the sentence box,
readings as trees (one that leaves words out marked), addresses that open,
Back and Forward, the page without scripts, the downloads, the accessible
names and the contrast of every colour shown."""
import json
import os
import re
import subprocess
import sys
import tempfile
import urllib.parse
import urllib.request

from browser_support import Server, browser, close_browser, eventually, need_browser, screenshot

SIZES = ((360, 740), (1366, 768), (1920, 1080))
EXAMPLE = "el meu avi agafa el seu abric"
WIDE = "la mare del meu avi agafa el seu abric"
TREE_SIZE = """
    const svg = document.querySelector('#sec-arbre svg');
    if (!svg || !svg.dataset.lletra) return null;
    const box = svg.parentElement;
    return {shown: 15 * svg.getBoundingClientRect().width / svg.viewBox.baseVal.width,
            body: parseFloat(getComputedStyle(document.body).fontSize),
            scroll: box.scrollWidth, client: box.clientWidth, window: [innerWidth, innerHeight],
            page: document.documentElement.scrollWidth};"""


def cli_json(program, source, sentence):
    out = subprocess.run([program, "analyse", "--lexicon", source + "/data/analisis.len",
                          "--format", "json", "--text", sentence], capture_output=True, text=True)
    return json.loads(out.stdout.splitlines()[0])


def leaf_labels(tree, words):
    by_column = {}

    def walk(n):
        if "word" in n:
            by_column[n["column"]] = n["label"]
        for c in n.get("children", []):
            walk(c)
    walk(tree)
    return [by_column.get(w["column"]) for w in words]


def luminance(rgb):
    def channel(c):
        c = c / 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def rgb_of(text):
    text = text.strip()
    if text.startswith("#"):
        return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))
    return tuple(int(float(x)) for x in re.findall(r"[\d.]+", text)[:3])


# Every character of the trees against the rectangle under it, and the
# page's text against the first opaque background behind it.
COLOUR_PAIRS = """
const pairs = [];
for (const svg of document.querySelectorAll('.caixa-arbre svg')) {
  const rects = Array.from(svg.querySelectorAll('rect')).map(r => [
    +r.getAttribute('x'), +r.getAttribute('y'), +r.getAttribute('width'), getComputedStyle(r).fill]);
  for (const t of svg.querySelectorAll('text')) {
    const x = +t.getAttribute('x'), y = +t.getAttribute('y') - 14;
    const under = rects.find(r => r[1] === y && r[0] <= x && x < r[0] + r[2]);
    pairs.push(['arbre ' + t.textContent, getComputedStyle(t).fill, under ? under[3] : 'rgb(0,0,0)']);
  }
}
const back = (e) => {
  for (; e; e = e.parentElement) {
    const c = getComputedStyle(e).backgroundColor;
    if (c !== 'rgba(0, 0, 0, 0)' && c !== 'transparent') return c;
  }
  return 'rgb(255,255,255)';
};
const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
for (let n; (n = walker.nextNode());) {
  const e = n.parentElement;
  if (!n.textContent.trim() || e.closest('svg, script, [hidden]') || !e.getClientRects().length) continue;
  pairs.push([n.textContent.trim().slice(0, 30), getComputedStyle(e).color, back(e)]);
}
return pairs;"""


def check_contrast(driver, where):
    for text, fg, bg in driver.execute_script(COLOUR_PAIRS):
        ratio = contrast(rgb_of(fg), rgb_of(bg))
        assert ratio >= 4.5, "%s: %r is %s on %s, %.2f:1" % (where, text, fg, bg, ratio)


def accessible_names(driver):
    """The role and name of every node of Chromium's accessibility tree."""
    nodes = driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
    out = []
    for n in nodes:
        if n.get("ignored"):
            continue
        role = n.get("role", {}).get("value", "")
        name = n.get("name", {}).get("value", "")
        out.append((role, name))
    return out


def state(driver):
    return driver.execute_script("""
        const d = document.getElementById('resultat-dades');
        const h = document.getElementById('h-arbre');
        return {frase: d ? d.dataset.frase : null, lectura: d ? d.dataset.lectura : null,
                heading: h ? h.textContent : null, box: document.getElementById('frase').value,
                address: location.pathname + location.search,
                busy: document.getElementById('resultat').getAttribute('aria-busy')};""")


def wait_for(driver, sentence, reading="1"):
    return eventually(lambda: (lambda s: s["frase"] == sentence and s["lectura"] == reading
                               and s["busy"] is None and s)(state(driver)))


def analyse(driver, text):
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    box = driver.find_element(By.ID, "frase")
    box.clear()
    box.send_keys(text, Keys.ENTER)


def main(program, _scripted, source):
    need_browser()
    from selenium.webdriver.common.by import By

    server = Server(program, source)
    downloads = tempfile.mkdtemp(prefix="zorvalen-downloads-")
    driver = browser(*SIZES[1])
    try:
        driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                               {"behavior": "allow", "downloadPath": downloads})
        # The tree at a readable size at each size: fitted, its letters from the
        # body text's size to a heading's, the page no wider than the window; on
        # the laptop the sentence box and the whole tree on screen together.
        for width, height in SIZES:
            driver.set_window_size(width, height)
            driver.get(server.url)
            assert wait_for(driver, EXAMPLE), "no tree for the example at %d" % width
            m = eventually(lambda: driver.execute_script("""
                const svg = document.querySelector('#sec-arbre svg');
                if (!svg.dataset.lletra) return null;
                const r = svg.getBoundingClientRect(), box = document.getElementById('frase').getBoundingClientRect();
                return {letter: +svg.dataset.lletra,
                        shown: 15 * r.width / svg.viewBox.baseVal.width,
                        body: parseFloat(getComputedStyle(document.body).fontSize),
                        heading: parseFloat(getComputedStyle(document.querySelector('section h2')).fontSize),
                        tree: [r.top, r.bottom, r.left, r.right], box: [box.top, box.bottom],
                        window: [innerWidth, innerHeight],
                        page: document.documentElement.scrollWidth};"""))
            assert m, "the tree was never sized at %d" % width
            assert m["body"] - 0.01 <= m["shown"] <= m["heading"] + 0.01, (width, m)
            assert m["page"] <= m["window"][0], ("the page is wider than the window", width, m)
            if width == 1366:
                assert m["box"][0] >= 0 and m["tree"][1] <= m["window"][1] and m["tree"][3] <= \
                    m["window"][0], ("the tree and the box are not on screen together", m)
            check_contrast(driver, "%dx%d" % (width, height))
            screenshot(driver, "web-analisi-%dx%d.png" % (width, height))
            if width == 360:
                # A wider tree keeps its letters and scrolls sideways in its own box.
                analyse(driver, WIDE)
                assert wait_for(driver, WIDE)
                m = eventually(lambda: driver.execute_script(TREE_SIZE))
                assert m and m["body"] - 0.01 <= m["shown"], m
                assert m["scroll"] > m["client"] and m["page"] <= m["window"][0], m
        driver.set_window_size(*SIZES[1])
        # The example has one reading, and the page says so.
        assert "Té una sola lectura" in driver.find_element(By.ID, "estat").text
        assert driver.find_element(By.ID, "una-lectura").is_displayed()

        # The zoom: larger and smaller by steps, 100% at the text's size, and fitted again.
        def letter():
            return driver.execute_script(TREE_SIZE)["shown"]
        driver.find_element(By.CSS_SELECTOR, "[data-zoom=ajusta]").click()
        fitted = letter()
        for button, expected in (("mes", fitted * 1.25), ("mes", fitted * 1.25 ** 2),
                                 ("menys", fitted * 1.25), ("cent", None), ("ajusta", fitted)):
            driver.find_element(By.CSS_SELECTOR, "[data-zoom=%s]" % button).click()
            got = letter()
            want = expected if expected else driver.execute_script(TREE_SIZE)["body"]
            assert abs(got - want) < 0.05, (button, got, want)
        assert driver.find_element(By.CSS_SELECTOR, "[data-zoom=ajusta]").get_attribute(
            "aria-pressed") == "true"

        # A server that cannot be reached is said so in Catalan.
        driver.execute_cdp_cmd("Network.enable", {})
        driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
        analyse(driver, "el gat dorm")
        assert eventually(lambda: "No s'ha pogut parlar amb el servidor" in
                          driver.find_element(By.ID, "error").text)
        # A slow answer: the page shows that it is at work, and says it to a reader.
        driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": False, "latency": 1500, "downloadThroughput": -1, "uploadThroughput": -1})
        analyse(driver, "el gat dorm")
        busy = driver.execute_script(
            "return [document.getElementById('estat').textContent,"
            " document.getElementById('estat').className, document.getElementById('analitza').disabled,"
            " document.getElementById('resultat').getAttribute('aria-busy'),"
            " document.getElementById('error').hidden];")
        assert busy == ["S'està analitzant…", "ocupat", True, "true", True], busy
        assert wait_for(driver, "el gat dorm")
        driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})

        # Running text: the capital folded, the full stop left out, and both said.
        analyse(driver, "El gat dorm.")
        s = wait_for(driver, "el gat dorm")
        assert s and s["address"] == "/?frase=El+gat+dorm.&lectura=1", s
        notes = driver.find_element(By.CSS_SELECTOR, ".notes").text
        assert "«El» es pren com a «el»" in notes and "«.»" in notes, notes
        assert not driver.find_elements(By.ID, "no-reconeguda")

        # The labels of the list are the tree's, where the lexicon's first
        # class is another (compra: substantiu first, a verb here).
        sentence = "el gat compra pa"
        analyse(driver, sentence)
        assert wait_for(driver, sentence)
        listed = driver.execute_script(
            "return Array.from(document.querySelectorAll('#paraules li')).map(li => ["
            "li.querySelector('.mot').textContent,"
            "(li.querySelector('.etiqueta') || {}).textContent || null,"
            "(li.querySelector('.classes') || {}).textContent || '']);")
        cli = cli_json(program, source, sentence)
        assert [w for w, _, _ in listed] == [w["word"] for w in cli["words"]], listed
        assert [l for _, l, _ in listed] == leaf_labels(cli["tree"], cli["words"]), (listed, cli)
        assert listed[2][1] == "VERB" and cli["words"][2]["class"] == "substantiu", listed
        assert "substantiu" in listed[2][2] and "verb" in listed[2][2], listed
        brackets = subprocess.run([program, "analyse", "--lexicon", source + "/data/analisis.len",
                                   "--format", "brackets", sentence],
                                  capture_output=True, text=True).stdout.splitlines()[-1]
        assert driver.find_element(By.ID, "claudators").text == brackets
        title = driver.execute_script("return document.querySelector('#sec-arbre svg title').textContent")
        assert title == sentence, title

        # An unknown word in red, with a hint.
        analyse(driver, "el gat xyzzy")
        assert wait_for(driver, "el gat xyzzy")
        unknown = driver.find_element(By.CSS_SELECTOR, "#paraules li.desconeguda")
        assert "xyzzy" in unknown.text and "Actualitzar" in unknown.text, unknown.text
        assert rgb_of(unknown.find_element(By.CSS_SELECTOR, ".mot").value_of_css_property("color")) \
            == (0xb0, 0, 0)
        assert driver.find_element(By.ID, "no-reconeguda").is_displayed()

        # Readings as trees: the second drops the subject, and says so.
        sentence = "la noia menja una poma"
        analyse(driver, sentence)
        assert wait_for(driver, sentence)
        assert "Lectura 1 de 2" in state(driver)["heading"]
        other = driver.find_element(By.CSS_SELECTOR, "article.lectura")
        assert "Lectura 2 de 2" in other.text and "El dibuix no mostra: la noia" in other.text, \
            other.text
        assert other.find_elements(By.CSS_SELECTOR, ".caixa-arbre svg")
        names = accessible_names(driver)
        check_contrast(driver, "two readings")
        # A reading shown on top by its link, with its address.
        other.find_element(By.CSS_SELECTOR, "a.mostra").click()
        s = wait_for(driver, sentence, "2")
        assert s and "Lectura 2 de 2" in s["heading"] and s["address"].endswith("&lectura=2"), s
        assert "la noia" in driver.find_element(By.CSS_SELECTOR, "#sec-arbre .no-mostra").text

        # Back and Forward step through the analyses.
        driver.back()
        assert wait_for(driver, sentence, "1")
        driver.back()
        s = wait_for(driver, "el gat xyzzy")
        assert s and s["box"] == "el gat xyzzy", s
        driver.forward()
        assert wait_for(driver, sentence, "1")
        driver.forward()
        assert wait_for(driver, sentence, "2")

        # An address opened analyses what it names.
        driver.get(server.url + "?frase=" + urllib.parse.quote(sentence) + "&lectura=2")
        s = wait_for(driver, sentence, "2")
        assert s and s["box"] == sentence, s

        # Accessible names: every control has one, the trees are titled.
        controls = [(r, n) for r, n in names
                    if r in ("button", "textbox", "link", "image", "heading", "group", "region")]
        for role, name in controls:
            assert name.strip(), (role, controls)
        assert ("textbox", "Frase o text") in controls, controls
        assert [n[:22] for r, n in controls if r == "image"] == [sentence] * 2, controls
        assert ("heading", "ZORVALEN") in controls, controls
        # The trees' cells are one picture to a reader, not letter after letter.
        assert ("StaticText", "|") not in names and ("StaticText", "M") not in names
        assert driver.find_element(By.ID, "estat").get_attribute("aria-live") == "polite"

        # The downloads, named after the sentence.
        analyse(driver, "El gat dorm.")
        assert wait_for(driver, "el gat dorm")
        driver.find_element(By.ID, "baixa-svg").click()
        driver.find_element(By.ID, "baixa-png").click()
        files = eventually(lambda: (lambda f: f if {"el-gat-dorm.svg", "el-gat-dorm.png"} <= f
                                    else None)(set(os.listdir(downloads))))
        assert files, os.listdir(downloads)
        with open(os.path.join(downloads, "el-gat-dorm.png"), "rb") as f:
            assert f.read(8) == b"\x89PNG\r\n\x1a\n"
        with open(os.path.join(downloads, "el-gat-dorm.svg"), encoding="utf-8") as f:
            picture = f.read()
        assert picture.startswith("<svg") and "<title id=\"arbre-1-t\">el gat dorm</title>" in picture
        # The tree for LaTeX, in qtree's and forest's notations.
        driver.find_element(By.ID, "baixa-qtree").click()
        driver.find_element(By.ID, "baixa-forest").click()
        tex = {"el-gat-dorm-qtree.tex", "el-gat-dorm-forest.tex"}
        assert eventually(lambda: tex <= set(os.listdir(downloads))), os.listdir(downloads)
        with open(os.path.join(downloads, "el-gat-dorm-qtree.tex"), encoding="utf-8") as f:
            assert f.read() == "\\Tree [.S [.SN [.MODIF el ] [.NUCL gat ] ] [.SV [.VERB dorm ] ] ]\n"
        with open(os.path.join(downloads, "el-gat-dorm-forest.tex"), encoding="utf-8") as f:
            assert f.read().startswith("\\begin{forest}\n[S [SN [MODIF [el]]")

        # The focus shows: a thick ring on the dark buttons, reached with Tab.
        from selenium.webdriver.common.keys import Keys
        driver.find_element(By.ID, "frase").send_keys(Keys.TAB)
        ring = driver.execute_script(
            "const s = getComputedStyle(document.activeElement);"
            "return [document.activeElement.id, s.outlineStyle, parseFloat(s.outlineWidth), s.outlineColor];")
        assert ring[0] == "analitza" and ring[1] == "solid" and ring[2] >= 3, ring
        assert contrast(rgb_of(ring[3]), (0xf4, 0xf4, 0xf8)) >= 3, ring

        # Printed: no form nor buttons, the tree dark on white.
        driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": "print"})
        printed = driver.execute_script(
            "return [getComputedStyle(document.getElementById('formulari')).display,"
            " getComputedStyle(document.querySelector('.eines')).display,"
            " getComputedStyle(document.querySelector('#sec-arbre svg rect.b0')).fill];")
        assert printed == ["none", "none", "rgb(255, 255, 255)"], printed
        driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"media": ""})

        # The light theme: every colour still 4.5:1.
        driver.find_element(By.ID, "tema").click()
        check_contrast(driver, "light theme")
        screenshot(driver, "web-analisi-clar.png")
        driver.find_element(By.ID, "tema").click()

        # The everyday grammar chosen in the menu, at the laptop's size.
        grammar_choice(driver, server, program, source)

        # No request of the page went unanswered (the icon is there).
        with open(os.path.join(server.folder, "serve.log"), encoding="utf-8") as log:
            assert " 404 " not in log.read()
        close_browser(driver)
        driver = None

        # Without scripts the form's address is answered with the result written in.
        driver = browser(*SIZES[1], scripts=False)
        without_scripts(driver, server)
    finally:
        if driver:
            close_browser(driver)
        server.close()


CATALA = "el gat negre dorm a la casa"


def cli_brackets(program, source, sentence, *grammar):
    return subprocess.run([program, "analyse", "--lexicon", source + "/data/analisis.len",
                           "--format", "brackets", *grammar, sentence],
                          capture_output=True, text=True).stdout.splitlines()[-1]


def claudators(driver):
    """The brackets shown, read at once (the result may be replaced meanwhile)."""
    return driver.execute_script(
        "const p = document.getElementById('claudators'); return p ? p.textContent : null;")


def listed_labels(driver):
    return driver.execute_script(
        "return Array.from(document.querySelectorAll('#paraules li')).map(li =>"
        " (li.querySelector('.etiqueta') || {}).textContent || null);")


def grammar_choice(driver, server, program, source):
    """The grammar menu: its name, the everyday grammar's labels in the list,
    the brackets and the tree, the grammar kept in the address, Back and
    Forward, and an address that names it."""
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import Select
    driver.set_window_size(*SIZES[1])
    driver.get(server.url + "?frase=" + urllib.parse.quote(CATALA))
    assert wait_for(driver, CATALA)
    assert ("combobox", "Gramàtica") in accessible_names(driver)
    menu = Select(driver.find_element(By.ID, "gramatica"))
    assert menu.first_selected_option.get_attribute("value") == "basica"
    basica = cli_brackets(program, source, CATALA)
    assert claudators(driver) == basica
    menu.select_by_value("catala")
    s = eventually(lambda: (lambda s: s if s["busy"] is None and "gramatica=catala" in s["address"]
                            and claudators(driver) != basica
                            else None)(state(driver)))
    assert s and s["address"] == "/?frase=" + CATALA.replace(" ", "+") + \
        "&lectura=1&gramatica=catala", s
    catala = cli_brackets(program, source, CATALA, "--grammar", "catala")
    assert claudators(driver) == catala
    assert "[SN " in catala and "[SV " in catala and "[SP " in catala, catala
    assert listed_labels(driver) == ["Det", "N", "Adj", "V", "P", "Det", "N"], listed_labels(driver)
    desc = driver.execute_script("return document.querySelector('#sec-arbre svg desc').textContent")
    assert desc == "Lectura 1: " + catala, desc
    # The tree at a readable size with the sentence box, its colours at 4.5:1.
    m = eventually(lambda: driver.execute_script(TREE_SIZE))
    assert m and m["body"] - 0.01 <= m["shown"] and m["page"] <= m["window"][0], m
    check_contrast(driver, "catala")
    screenshot(driver, "web-analisi-catala.png")
    # The links of the result keep the grammar; the SVG is the grammar's tree.
    svg = driver.find_element(By.ID, "baixa-svg").get_attribute("href")
    assert svg.endswith("&gramatica=catala"), svg
    with urllib.request.urlopen(svg, timeout=30) as answer:
        assert ("Lectura 1: " + catala).encode() in answer.read()
    # Back to the default grammar and Forward to the chosen one, the menu with them.
    driver.back()
    assert eventually(lambda: claudators(driver) == basica)
    assert menu.first_selected_option.get_attribute("value") == "basica"
    driver.forward()
    assert eventually(lambda: claudators(driver) == catala)
    assert menu.first_selected_option.get_attribute("value") == "catala"
    # A sentence typed next is analysed with the grammar chosen.
    analyse(driver, "El gat dorm.")
    s = wait_for(driver, "el gat dorm")
    assert s and s["address"].endswith("&gramatica=catala"), s
    assert claudators(driver) == "[O [SN [Det el] [N gat]] [SV [V dorm]]]"
    # An address that names it opens with it.
    driver.get(server.url + "?frase=" + urllib.parse.quote(CATALA) + "&gramatica=catala")
    assert eventually(lambda: claudators(driver) == catala)
    menu = Select(driver.find_element(By.ID, "gramatica"))
    assert menu.first_selected_option.get_attribute("value") == "catala"
    # An unknown one is refused in Catalan.
    driver.get(server.url + "?frase=el+gat&gramatica=cap")
    assert eventually(lambda: "gramàtica desconeguda: cap" in driver.find_element(By.ID, "error").text)


def without_scripts(driver, server):
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    driver.get(server.url)
    box = driver.find_element(By.ID, "frase")
    box.clear()
    box.send_keys("la noia menja una poma", Keys.ENTER)
    assert eventually(lambda: driver.find_elements(By.CSS_SELECTOR, "#sec-arbre svg"))
    assert "frase=la+noia+menja+una+poma" in driver.current_url, driver.current_url
    assert "Lectura 2 de 2" in driver.find_element(By.ID, "sec-lectures").text
    driver.find_element(By.CSS_SELECTOR, "a.mostra").click()
    assert eventually(lambda: "Lectura 2 de 2" in driver.find_element(By.ID, "h-arbre").text)
    words = driver.find_element(By.ID, "paraules").text
    assert "menja" in words and "VERB" in words, words
    assert not driver.find_element(By.ID, "baixa-png").is_displayed()
    # Its letters are the text's size, with no script to fit them.
    letter = driver.execute_script(
        "const s = document.querySelector('#sec-arbre svg');"
        "return 15 * s.getBoundingClientRect().width / s.viewBox.baseVal.width /"
        " parseFloat(getComputedStyle(document.body).fontSize);")
    assert abs(letter - 1) < 0.02, letter
    screenshot(driver, "web-analisi-sense-scripts.png")
    with urllib.request.urlopen(server.url + "api/pagina/svg?frase=el+gat+dorm",
                                timeout=30) as answer:
        assert "el-gat-dorm.svg" in answer.headers["Content-Disposition"]
    # The form's grammar menu works without scripts too.
    from selenium.webdriver.support.ui import Select
    driver.get(server.url)
    Select(driver.find_element(By.ID, "gramatica")).select_by_value("catala")
    box = driver.find_element(By.ID, "frase")
    box.clear()
    box.send_keys("el gat dorm", Keys.ENTER)
    assert eventually(lambda: "gramatica=catala" in driver.current_url)
    assert eventually(lambda: claudators(driver) ==
                      "[O [SN [Det el] [N gat]] [SV [V dorm]]]")
    assert Select(driver.find_element(By.ID, "gramatica")).first_selected_option.get_attribute(
        "value") == "catala"


if __name__ == "__main__":
    main(*sys.argv[1:4])
