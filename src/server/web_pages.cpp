#include "server/web_pages.h"

namespace zv {

const char* const analysis_page_html = R"page(<!DOCTYPE html>
<html lang="ca">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>ZORVALEN: anàlisi d'una frase</title>
<style>
:root { color-scheme: light; --blau: #0000aa; --groc: #ffff55; }
* { box-sizing: border-box; }
body { margin: 0; font-family: system-ui, sans-serif; background: #f4f4f8; color: #111;
       font-size: clamp(15px, 1.1vw + 0.6em, 26px); }
header { background: var(--blau); color: var(--groc); padding: 0.6em 1em; }
header h1 { margin: 0; font-size: 1.3em; font-family: monospace; letter-spacing: 0.1em; }
header a { color: #fff; }
main { max-width: 70em; margin: 0 auto; padding: 1em; }
form { display: flex; flex-wrap: wrap; gap: 0.5em; }
#frase { flex: 1 1 18em; font: inherit; padding: 0.4em; border: 2px solid var(--blau); }
button, .boto { font: inherit; padding: 0.4em 0.9em; background: var(--blau); color: #fff; border: 0;
                cursor: pointer; text-decoration: none; display: inline-block; }
button:disabled { opacity: 0.5; }
section { background: #fff; margin: 1em 0; padding: 0.8em 1em; border-left: 4px solid var(--blau); }
section h2 { margin: 0 0 0.5em; font-size: 1em; }
#paraules { list-style: none; padding: 0; margin: 0; display: flex; flex-wrap: wrap; gap: 0.4em; }
#paraules li { border: 1px solid #ccd; padding: 0.2em 0.5em; }
#paraules .classe { display: block; font-size: 0.75em; color: #555; }
#paraules .desconeguda { color: #a00; }
#arbre svg { width: 100%; height: auto; display: block; background: #000; }
#claudators { white-space: pre-wrap; word-break: break-word; font-family: monospace; margin: 0 0 0.5em; }
#lectures pre { white-space: pre-wrap; font-family: monospace; }
.avis { color: #a00; font-weight: bold; }
[hidden] { display: none !important; }
</style>
</head>
<body>
<header><h1>──── ZORVALEN ────</h1>
<p>Anàlisi morfològica i sintàctica de frases en català. <a href="/pantalla">El programa sencer</a></p></header>
<main>
<form id="formulari">
<label for="frase" hidden>Frase</label>
<input id="frase" name="frase" value="el meu avi agafa el seu abric" autocomplete="off" spellcheck="false">
<button type="submit">Analitza</button>
</form>
<p id="error" class="avis" role="alert" hidden></p>
<section id="sec-paraules" hidden><h2>Paraules i classes</h2><ul id="paraules"></ul>
<p id="no-reconeguda" class="avis" hidden>&gt;&gt; FRASE NO RECONEGUDA &lt;&lt;</p></section>
<section id="sec-arbre" hidden><h2>Arbre</h2><div id="arbre"></div>
<p><a id="baixa" class="boto" download="arbre.svg" href="#">Baixa l'SVG</a></p></section>
<section id="sec-claudators" hidden><h2>Claudàtors etiquetats</h2><pre id="claudators"></pre>
<button type="button" id="copia">Copia</button> <span id="copiat" hidden>Copiat.</span></section>
<section id="sec-lectures" hidden><h2>Altres lectures</h2>
<button type="button" id="mostra-lectures">Mostra les altres lectures</button><div id="lectures"></div></section>
</main>
<script>
"use strict";
const $ = (id) => document.getElementById(id);
let fraseActual = "";

async function demana(camps) {
  const r = await fetch("/api/analyse", {method: "POST", headers: {"Content-Type": "application/json"},
                                         body: JSON.stringify(camps)});
  const text = await r.text();
  if (!r.ok) {
    let missatge = "Error " + r.status;
    try { missatge = JSON.parse(text).error || missatge; } catch (e) {}
    throw new Error(missatge);
  }
  return text;
}

function mostraError(missatge) {
  $("error").textContent = missatge;
  $("error").hidden = !missatge;
}

// The server's picture is fixed in size; a viewBox lets it follow the page's width.
function ajustaSvg(contenidor) {
  const svg = contenidor.querySelector("svg");
  if (!svg) return;
  if (!svg.getAttribute("viewBox") && svg.getAttribute("width") && svg.getAttribute("height"))
    svg.setAttribute("viewBox", "0 0 " + parseFloat(svg.getAttribute("width")) + " " +
                     parseFloat(svg.getAttribute("height")));
  svg.removeAttribute("width");
  svg.removeAttribute("height");
  svg.setAttribute("role", "img");
  svg.setAttribute("aria-label", "Arbre sintàctic de la frase");
}

async function analitza(frase) {
  mostraError("");
  fraseActual = frase;
  for (const id of ["sec-paraules", "sec-arbre", "sec-claudators", "sec-lectures"]) $(id).hidden = true;
  $("lectures").textContent = "";
  let resultat;
  try {
    resultat = JSON.parse(await demana({frase: frase, format: "json"}));
  } catch (e) { return mostraError(e.message); }
  const llista = $("paraules");
  llista.textContent = "";
  for (const w of resultat.words) {
    const li = document.createElement("li");
    const p = document.createElement("span");
    p.className = "paraula";
    p.textContent = w.word;
    const c = document.createElement("span");
    c.className = "classe" + (w.class ? "" : " desconeguda");
    c.textContent = w.class || "desconeguda";
    li.append(p, c);
    llista.append(li);
  }
  $("no-reconeguda").hidden = resultat.recognised;
  $("sec-paraules").hidden = false;
  if (!resultat.recognised) return;
  try {
    const claudators = (await demana({frase: frase, format: "brackets"})).trimEnd().split("\n");
    $("claudators").textContent = claudators[claudators.length - 1];
    $("sec-claudators").hidden = false;
  } catch (e) { mostraError(e.message); }
  try {
    const svg = await demana({frase: frase, format: "svg"});
    $("arbre").innerHTML = svg.slice(svg.indexOf("<svg"));
    ajustaSvg($("arbre"));
    $("baixa").href = "/api/analyse?format=svg&frase=" + encodeURIComponent(frase);
    $("sec-arbre").hidden = false;
  } catch (e) { mostraError("No s'ha pogut dibuixar l'arbre: " + e.message); }
  $("sec-lectures").hidden = false;
}

$("formulari").addEventListener("submit", (e) => {
  e.preventDefault();
  analitza($("frase").value);
});

$("copia").addEventListener("click", async () => {
  const text = $("claudators").textContent;
  try {
    await navigator.clipboard.writeText(text);
  } catch (e) {
    // Without the clipboard interface (a page not on localhost or https): a selection and copy.
    const r = document.createRange();
    r.selectNodeContents($("claudators"));
    getSelection().removeAllRanges();
    getSelection().addRange(r);
    document.execCommand("copy");
  }
  $("copiat").hidden = false;
  setTimeout(() => { $("copiat").hidden = true; }, 1500);
});

$("mostra-lectures").addEventListener("click", async () => {
  const caixa = $("lectures");
  caixa.textContent = "";
  try {
    const text = await demana({frase: fraseActual, format: "brackets", all: 10});
    const pre = document.createElement("pre");
    pre.textContent = text;
    caixa.append(pre);
  } catch (e) {
    caixa.textContent = "No hi ha altres lectures: " + e.message;
  }
});

analitza($("frase").value);
</script>
</body>
</html>
)page";

const char* const screen_page_html = R"page(<!DOCTYPE html>
<html lang="ca">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>ZORVALEN: el programa</title>
<style>
* { box-sizing: border-box; }
html, body { margin: 0; height: 100%; background: #222; color: #ddd; font-family: system-ui, sans-serif; }
body { display: flex; flex-direction: column; align-items: center; justify-content: center; gap: 0.5em; }
#pantalla { font-family: "DejaVu Sans Mono", "Liberation Mono", Consolas, monospace;
            font-size: min(calc(97vw / 48.5), calc(88vh / 29)); line-height: 1.15; background: #000;
            white-space: pre; outline: none; user-select: text; cursor: text; }
#pantalla:focus { box-shadow: 0 0 0 2px #5555ff; }
.fila { display: block; height: 1.15em; }
/* One character's advance, so that the frame's lines join; a glyph that the
   font lacks and another font draws keeps the cell's width all the same. */
.c { display: inline-block; width: 1ch; text-align: center; overflow: hidden; vertical-align: top; }
.f0{color:#000}.f1{color:#0000aa}.f2{color:#00aa00}.f3{color:#00aaaa}.f4{color:#aa0000}.f5{color:#aa00aa}
.f6{color:#aa5500}.f7{color:#aaaaaa}.f8{color:#555555}.f9{color:#5555ff}.f10{color:#55ff55}.f11{color:#55ffff}
.f12{color:#ff5555}.f13{color:#ff55ff}.f14{color:#ffff55}.f15{color:#ffffff}
.b0{background:#000}.b1{background:#0000aa}.b2{background:#00aa00}.b3{background:#00aaaa}
.b4{background:#aa0000}.b5{background:#aa00aa}.b6{background:#aa5500}.b7{background:#aaaaaa}
.cursor { box-shadow: inset 0 -0.18em 0 currentColor; animation: parpelleja 1s steps(1) infinite; }
@keyframes parpelleja { 50% { box-shadow: none; } }
.xiulet { filter: brightness(1.6); }
#avis { max-width: 40em; padding: 0 1em; text-align: center; }
#avis:empty { display: none; }
a, button { color: #ffff55; font: inherit; }
button { background: #0000aa; border: 0; padding: 0.3em 0.8em; cursor: pointer; }
p.peu { margin: 0; font-size: 0.8em; color: #999; }
</style>
</head>
<body>
<div id="pantalla" tabindex="0" role="document" aria-label="Pantalla de ZORVALEN, 80 per 25"></div>
<div id="avis" role="status"></div>
<p class="peu">Cliqueu a la pantalla i feu servir el teclat com en el programa. <a href="/">Anàlisi d'una frase</a></p>
<script>
"use strict";
const pantalla = document.getElementById("pantalla");
const avis = document.getElementById("avis");
const FILES = 25, COLUMNES = 80;
const cel = [];
for (let r = 0; r < FILES; r++) {
  const fila = document.createElement("span");
  fila.className = "fila";
  for (let c = 0; c < COLUMNES; c++) {
    const s = document.createElement("span");
    s.className = "c f7 b0";
    s.textContent = " ";
    fila.append(s);
    cel.push(s);
  }
  pantalla.append(fila);
}

let sessio = null, versio = 0, xiulets = 0, cursor = -1;
let cua = [], enviant = false;

function dibuixa(p) {
  for (let r = 0; r < FILES; r++) {
    const text = Array.from(p.files[r].text), atributs = p.files[r].atributs;
    for (let c = 0; c < COLUMNES; c++) {
      const s = cel[r * COLUMNES + c];
      const a = parseInt(atributs.substr(2 * c, 2), 16);
      const classe = "c f" + (a & 15) + " b" + ((a >> 4) & 7);
      if (s.dataset.a !== String(a)) { s.className = classe; s.dataset.a = String(a); }
      if (s.textContent !== text[c]) s.textContent = text[c];
    }
  }
  if (cursor >= 0) cel[cursor].classList.remove("cursor");
  cursor = p.cursor[0] * COLUMNES + p.cursor[1];
  cel[cursor].classList.add("cursor");
  pantalla.dataset.versio = String(p.versio);
  if (p.xiulets !== xiulets) {
    xiulets = p.xiulets;
    pantalla.classList.add("xiulet");
    setTimeout(() => pantalla.classList.remove("xiulet"), 120);
  }
}

function acabada(text) {
  sessio = null;
  pantalla.dataset.acabada = "1";
  avis.textContent = text + " ";
  const b = document.createElement("button");
  b.textContent = "Comença una sessió nova";
  b.onclick = () => location.reload();
  avis.append(b);
}

async function segueix() {
  while (sessio) {
    let r;
    try {
      r = await fetch("/api/pantalla/" + sessio + "/pantalla?versio=" + versio, {cache: "no-store"});
    } catch (e) {
      await new Promise((fet) => setTimeout(fet, 1000));
      continue;
    }
    if (r.status === 404) return acabada("La sessió s'ha acabat.");
    if (!r.ok) { await new Promise((fet) => setTimeout(fet, 1000)); continue; }
    const p = await r.json();
    if (p.versio !== versio) { versio = p.versio; dibuixa(p); }
    if (p.acabada) return acabada("El programa s'ha acabat.");
  }
}

async function envia() {
  if (enviant || !sessio || cua.length === 0) return;
  enviant = true;
  const tecles = cua.splice(0, 256);
  try {
    const r = await fetch("/api/pantalla/" + sessio + "/tecles", {
      method: "POST", headers: {"Content-Type": "application/json"}, body: JSON.stringify({tecles})});
    pantalla.dataset.enviades = String(Number(pantalla.dataset.enviades || 0) + tecles.length);
    if (r.status === 404) acabada("La sessió s'ha acabat.");
  } finally {
    enviant = false;
  }
  envia();
}

const NOMES_MODIFICADORS = new Set(["Shift", "Control", "Alt", "AltGraph", "Meta", "CapsLock",
                                    "NumLock", "ScrollLock", "OS", "Dead", "Unidentified", "Process"]);
document.addEventListener("keydown", (e) => {
  if (!sessio || e.isComposing || NOMES_MODIFICADORS.has(e.key) || e.metaKey) return;
  const altgr = e.getModifierState && e.getModifierState("AltGraph");
  const ctrl = e.ctrlKey && !altgr, alt = e.altKey && !altgr;
  // Ctrl-C with cells selected copies them; Ctrl-V pastes (the paste event below).
  if (ctrl && !alt && (e.key === "c" || e.key === "C") && String(getSelection()).length > 0) return;
  if (ctrl && !alt && (e.key === "v" || e.key === "V")) return;
  e.preventDefault();
  cua.push({key: e.key, shift: e.shiftKey, ctrl: ctrl, alt: alt});
  envia();
});
document.addEventListener("paste", (e) => {
  if (!sessio) return;
  e.preventDefault();
  for (const ch of (e.clipboardData.getData("text") || "").replace(/\r/g, ""))
    cua.push({key: ch === "\n" ? "Enter" : ch});
  envia();
});
window.addEventListener("pagehide", () => {
  if (sessio) navigator.sendBeacon("/api/pantalla/" + sessio + "/tancar");
});

(async function comenca() {
  let r;
  try {
    r = await fetch("/api/pantalla", {method: "POST"});
  } catch (e) {
    return acabada("No s'ha pogut parlar amb el servidor.");
  }
  const j = await r.json();
  if (!r.ok) {
    pantalla.dataset.refusada = "1";
    return acabada(j.error || "No s'ha pogut començar la sessió.");
  }
  sessio = j.sessio;
  pantalla.dataset.sessio = sessio;
  pantalla.focus();
  segueix();
})();
</script>
</body>
</html>
)page";

}  // namespace zv
