"""The page at "/" in headless Chromium: a typed sentence gets its words
with their classes, its tree as SVG with the screen's labels, and the
labelled brackets that the command line prints."""
import subprocess
import sys

from browser_support import Server, browser, close_browser, eventually, need_browser, screenshot


def main(program, _scripted, source):
    need_browser()
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys

    server = Server(program, source)
    driver = browser()
    try:
        driver.get(server.url)
        # The example is analysed as the page opens.
        assert eventually(lambda: driver.find_elements(By.CSS_SELECTOR, "#arbre svg")), \
            "no tree for the example"
        sentence = "la mare agafa el seu abric"
        box = driver.find_element(By.ID, "frase")
        box.clear()
        box.send_keys(sentence, Keys.ENTER)

        def tree_labels():
            texts = driver.execute_script(
                "const s = document.querySelector('#arbre svg');"
                "return s ? Array.from(s.querySelectorAll('text')).map(t => t.textContent) : [];")
            shown = "".join(texts)
            return shown if "mare" in shown else None

        shown = eventually(tree_labels)
        assert shown, "the tree of the typed sentence never came"
        for label in ("SN", "SV", "VERB", "NUCL", "MODIF", "COMPL"):
            assert label in shown, label + " not in the SVG: " + shown

        words = driver.execute_script(
            "return Array.from(document.querySelectorAll('#paraules li')).map("
            "li => li.querySelector('.paraula').textContent + ' : ' +"
            " li.querySelector('.classe').textContent);")
        expected = subprocess.run(
            [program, "analyse", "--lexicon", source + "/data/analisis.len", "--format",
             "brackets", sentence], capture_output=True, text=True).stdout.splitlines()
        assert words == expected[:-1], (words, expected)
        brackets = driver.find_element(By.ID, "claudators").text
        assert brackets == expected[-1], (brackets, expected[-1])
        link = driver.find_element(By.ID, "baixa").get_attribute("href")
        assert "format=svg" in link and link.startswith(server.url), link
        screenshot(driver, "web-analisi.png")

        # On a phone's width and a projector's the page fits across, the tree with it.
        for width, height in ((390, 844), (1920, 1080)):
            driver.set_window_size(width, height)
            fits = eventually(lambda: driver.execute_script(
                "const svg = document.querySelector('#arbre svg').getBoundingClientRect();"
                "return document.documentElement.scrollWidth <= window.innerWidth &&"
                " svg.right <= window.innerWidth && svg.width > 0;"), 5)
            assert fits, "the page does not fit %d pixels" % width
        driver.set_window_size(1280, 900)

        # Other readings come on request.
        driver.find_element(By.ID, "mostra-lectures").click()
        assert eventually(lambda: "[S " in driver.find_element(By.ID, "lectures").text)
        # A sentence that the grammar does not take says so.
        box = driver.find_element(By.ID, "frase")
        box.clear()
        box.send_keys("agafa el el", Keys.ENTER)
        assert eventually(lambda: driver.find_element(By.ID, "no-reconeguda").is_displayed())
    finally:
        close_browser(driver)
        server.close()


if __name__ == "__main__":
    main(*sys.argv[1:4])
