// The help and legal pages, shipped inside the page so that they need no network and match
// this version of the application.
import type { ReactNode } from "react";
import type { HelpPageName } from "../shell/helpPages";
import { resultLabels } from "../ui/runLabels";

function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="flex flex-col gap-2">
      <h2 className="text-base font-semibold text-gray-900">{title}</h2>
      {children}
    </section>
  );
}

function P({ children }: { children: ReactNode }) {
  return <p className="text-sm leading-relaxed text-gray-700">{children}</p>;
}

function List({ items, ordered = false }: { items: ReactNode[]; ordered?: boolean }) {
  const Tag = ordered ? "ol" : "ul";
  return (
    <Tag
      className={`${ordered ? "list-decimal" : "list-disc"} flex flex-col gap-1 pl-6 text-sm leading-relaxed text-gray-700`}
    >
      {items.map((item, i) => (
        <li key={i}>{item}</li>
      ))}
    </Tag>
  );
}

/** A label of the screen, written as the user sees it there. */
function Ui({ children }: { children: ReactNode }) {
  return <span className="font-medium text-gray-900">「{children}」</span>;
}

function Code({ children }: { children: ReactNode }) {
  return <code className="rounded bg-gray-100 px-1 font-mono text-[0.8125rem] text-gray-800">{children}</code>;
}

function Guide() {
  return (
    <>
      <P>
        Quillmarsh
        は、Webサイトのリンク切れを調べるアプリです。どのサイトをどのように調べるかを「プロファイル」として名前を付けて保存しておき、ホーム画面から実行します。
      </P>
      <Section title="1. プロファイルを作る">
        <List
          ordered
          items={[
            <>
              ホーム画面の<Ui>＋ 新規作成</Ui>を押します。
            </>,
            <>
              <Ui>プロファイル名</Ui>を入れ、<Ui>モード</Ui>を選びます（クロールとサイトマップの違いは FAQ
              をご覧ください）。
            </>,
            <>
              クロールでは<Ui>起点URL</Ui>に調べ始めるページのアドレスを入れます。<Ui>内部ホスト</Ui>
              は起点URLから自動で入ります。サイトマップでは
              <Ui>sitemap.xml URL</Ui>を入れ、<Ui>内部ホスト</Ui>はそのURLから自動で入ります。
            </>,
            <>
              必要なら<Ui>詳細設定</Ui>で、除外するパスや拡張子、リクエスト間隔、レポートの出力先を変えます。
            </>,
            <>
              <Ui>保存</Ui>を押すと、プロファイル一覧に加わります。
            </>,
          ]}
        />
      </Section>
      <Section title="2. 実行する">
        <P>
          ホーム画面でプロファイルを選び、<Ui>実行</Ui>
          を押します。実行中の画面には、経過時間、チェックした件数と上限、いま処理しているURL、見つかった問題が順に表示されます。
          <Ui>実行を停止</Ui>
          を押すと、処理中のリクエストが終わったところで止まり、そこまでの結果が残ります。同時に実行できるのは1つだけです。
        </P>
      </Section>
      <Section title="3. 結果を見る">
        <P>
          実行が終わると結果画面に移ります。<Ui>エラーURL一覧</Ui>には問題のあったURLだけが、<Ui>全URL一覧</Ui>
          にはチェックしたすべてのURLが並びます。
          <Ui>クリップボードにコピー</Ui>で、一覧を Markdown の文章として貼り付けられます。CSV
          レポートの保存先は結果画面の下に表示され、
          <Ui>出力フォルダを開く</Ui>でそのフォルダを開けます。過去の実行結果は、ホーム画面の<Ui>実行履歴</Ui>
          から開けます（新しい順に50件まで）。
        </P>
      </Section>
      <Section title="4. プロファイルを管理する">
        <P>
          ホーム画面の<Ui>管理</Ui>で一覧を開き、編集・複製・削除ができます。並べ替えは、行の左端の <Code>⠿</Code>{" "}
          をドラッグするか、<Code>⠿</Code>{" "}
          にフォーカスを合わせてスペースキーで持ち上げ、上下の矢印キーで動かし、もう一度スペースキーで置きます。並べた順番はホーム画面の一覧にも使われます。
        </P>
      </Section>
    </>
  );
}

function Faq() {
  return (
    <>
      <Section title="クロールとサイトマップの違いは？">
        <P>
          <strong>クロール</strong>
          は、起点URLのページから始めて、ページにあるリンクを順にたどりながらチェックします。開いて中のリンクを取り出すのは内部ホストのページだけで、ほかのサイトへのリンクは応答があるかどうかを確かめるだけです。
          <Ui>最大深度</Ui>が 1 なら起点ページとそのリンク先まで、2 ならリンク先のページのリンク先までをチェックします。
        </P>
        <P>
          <strong>サイトマップ</strong>
          は、sitemap.xml
          に載っているページを順にチェックし、各ページのリンク先もその場でチェックします（リンク先をさらにたどることはしません）。サイトマップインデックスにも対応しています。公開しているページを漏れなく確かめたいときに向いています。
        </P>
        <P>
          どちらも、1回の実行でチェックするURLの数は<Ui>最大ページ数</Ui>
          までです。ページと画像などのリソースを合わせて数え、上限に達すると「上限到達」で終わります。
        </P>
      </Section>
      <Section title="結果のラベルは何を表していますか？">
        <div className="overflow-x-auto">
          <table className="w-full border-collapse text-left text-sm">
            <thead>
              <tr className="border-b border-gray-200 text-gray-600">
                <th scope="col" className="py-2 pr-4 font-medium whitespace-nowrap">
                  ラベル
                </th>
                <th scope="col" className="py-2 pr-4 font-medium whitespace-nowrap">
                  意味
                </th>
                <th scope="col" className="py-2 font-medium">
                  説明
                </th>
              </tr>
            </thead>
            <tbody>
              {resultLabels.map((entry) => (
                <tr key={entry.label} className="border-b border-gray-100 align-top">
                  <td className="py-2 pr-4 font-mono whitespace-nowrap text-gray-900">{entry.label}</td>
                  <td className="py-2 pr-4 whitespace-nowrap text-gray-900">{entry.name}</td>
                  <td className="py-2 text-gray-700">{entry.meaning}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
        <P>
          結果の欄には、ステータスコード（<Code>404</Code> など）や <Code>blocked (403)</Code>
          、リダイレクトが続きすぎたときの <Code>redirect_limit (301)</Code> のような詳しい内容が表示されます。
          <Ui>種別</Ui>の「内部」は内部ホストにあるURL、「HTML」はページ、「リソース」は画像・CSS・JavaScript・PDF
          などです。
        </P>
      </Section>
      <Section title="サイトに負担をかけないための設定は？">
        <List
          items={[
            <>
              リクエストは1件ずつ順に送り、1件ごとに<Ui>リクエスト間隔（秒）</Ui>
              だけ待ちます（新規作成時は5秒）。サイトの負担が気になるときは長くしてください。
            </>,
            <>
              <Ui>タイムアウト（秒）</Ui>は1回のリクエストを待つ時間、<Ui>リトライ回数</Ui>
              は応答がないときに送り直す回数です。
            </>,
            <>
              <Ui>robots.txt を尊重する</Ui>をオンにすると、クロールのとき、起点URLのサイトの robots.txt
              で禁止（Disallow）されたURLはチェックしません。Crawl-delay
              の指定は使わず、リクエスト間隔の設定に従います。サイトマップのチェックでは robots.txt を読みません。
            </>,
            <>
              リクエストには <Code>Quillmarsh/1.0</Code> という User-Agent
              を付けます。サイトのアクセスログではこの名前で見分けられます。
            </>,
          ]}
        />
      </Section>
      <Section title="レポートはどこに書き出されますか？">
        <P>
          詳細設定の<Ui>CSV 出力</Ui>がオンのとき、実行が終わるたびに<Ui>出力先フォルダ</Ui>（新規作成時は{" "}
          <Code>~/Downloads</Code>
          ）へ2つのファイルを書き出します。
        </P>
        <List
          items={[
            <>
              <Code>プロファイル名_YYYYMMDD.csv</Code>
              ：問題のあったURLごとに1行。参照されている数と、代表的なリンク元ページが入ります。
            </>,
            <>
              <Code>プロファイル名_YYYYMMDD_detail.csv</Code>：チェックしたすべての結果を1件1行で。
            </>,
          ]}
        />
        <P>
          同じ日に同じ名前のファイルがあるときは <Code>(1)</Code>、<Code>(2)</Code> と番号を付けます。ファイルは
          UTF-8（BOM
          付き）なので、表計算ソフトでそのまま開けます。結果の一覧と実行履歴は、このアプリのデータフォルダにも保存されます。
        </P>
      </Section>
      <Section title="サイトにブロックされて実行が止まりました。どうすればよいですか？">
        <P>
          サイトがアクセスを拒否した（403）か、アクセスが多すぎると判断した（429）ため、
          <Ui>アクセス拒否（403・429）を受けたら自動停止する</Ui>
          の設定に従って止まりました。実行履歴では「アクセス拒否で停止」と表示されます。次のどれかを試してください。
        </P>
        <List
          items={[
            <>
              ログインが必要なページなど、調べなくてよいURLなら、結果画面の<Ui>除外パスに追加して再実行</Ui>
              を押します。そのURLのパスが除外パスに加わり、すぐに実行し直します。
            </>,
            <>429 が返っているときは、リクエスト間隔を長くしてから実行し直します。</>,
            <>
              自分のサイトなのに拒否されるときは、サーバーやファイアウォールの設定で Quillmarsh/1.0
              からのアクセスが止められていないか、サイトの管理者に確認します。
            </>,
            <>
              止めずに最後まで調べたいときは、自動停止の設定をオフにします。拒否されたURLは「アクセス拒否」として結果に残ります。
            </>,
          ]}
        />
      </Section>
      <Section title="「実行中の処理があります」と表示されて実行できません">
        <P>
          同時に実行できるのは1つだけです。前の実行が終わるまで待ってから、もう一度<Ui>実行</Ui>を押してください。
        </P>
      </Section>
    </>
  );
}

function Privacy() {
  return (
    <>
      <P>このページは、Quillmarsh（以下「本アプリ」）が扱う情報と、その扱い方を説明するものです。</P>
      <Section title="このコンピューターに保存する情報">
        <P>
          プロファイル、実行結果、実行履歴は、本アプリのデータフォルダ（本アプリと同じ場所の <Code>data</Code>
          フォルダ。書き込めないときは利用者の設定フォルダ）にだけ保存します。CSV
          レポートは、プロファイルで指定した出力先フォルダに保存します。これらを提供者が受け取ることはありません。不要になったファイルは、いつでも削除できます。
        </P>
      </Section>
      <Section title="本アプリが行う通信">
        <List
          items={[
            <>
              チェックのために、プロファイルに入力したサイトへ直接リクエストを送ります（robots.txt
              とサイトマップの取得を含みます）。
            </>,
            <>
              不具合報告フォームで<Ui>送信</Ui>を押したときだけ、提供者の受付窓口へ HTTPS で報告を送ります。
            </>,
          ]}
        />
        <P>これ以外に、利用状況の収集や広告のための通信は行いません。</P>
      </Section>
      <Section title="不具合報告で送る情報">
        <List
          items={[
            "入力された報告の文章",
            <>
              インストールごとの匿名の識別子（初めて送信するときに無作為に作り、データフォルダの{" "}
              <Code>instance_id.txt</Code> に保存します）
            </>,
            "本アプリのバージョンと送信日時",
          ]}
        />
        <P>
          氏名やメールアドレスは送りません。報告の文章に個人情報を書かないようご注意ください。受け取った報告は、不具合の調査と本アプリの改善にだけ使い、法令に基づく場合を除いて第三者に提供しません。識別子は{" "}
          <Code>instance_id.txt</Code> を削除すると、次の送信時に新しく作られます。
        </P>
      </Section>
      <Section title="このポリシーの変更">
        <P>内容を変えるときは、本アプリの更新とともにこのページで知らせます。</P>
      </Section>
    </>
  );
}

function Terms() {
  return (
    <>
      <P>
        この規約は、Quillmarsh（以下「本アプリ」）を使うときの約束です。本アプリを使う方は、この規約に同意したものとします。
      </P>
      <Section title="第1条 チェックしてよいサイト">
        <P>
          本アプリでチェックするのは、利用者が管理しているサイト、またはチェックの許可を得ているサイトに限ってください。サイトの利用規約と
          robots.txt に従い、相手のサーバーに負担をかけないよう、リクエスト間隔を十分にとってください。
        </P>
      </Section>
      <Section title="第2条 禁止すること">
        <List
          items={[
            "他者のサーバーに過度な負荷をかける使い方",
            "不正アクセスや、アクセス制限を回避する目的での使用",
            "法令や公序良俗に反する使い方",
          ]}
        />
      </Section>
      <Section title="第3条 チェック結果について">
        <P>
          結果は、チェックした時点でサイトが返した応答にもとづきます。スクリプトで作られるリンクはたどらないこと、サイトが自動のアクセスを拒む場合があることなどから、ブラウザーで見たときの結果と異なることがあります。すべてのリンクの正しさを保証するものではありません。
        </P>
      </Section>
      <Section title="第4条 責任の範囲">
        <P>
          本アプリは現状のまま提供します。提供者は、本アプリの利用または利用できなかったことにより生じた損害について、提供者の故意または重大な過失による場合を除き、責任を負いません。
        </P>
      </Section>
      <Section title="第5条 規約の変更">
        <P>この規約は、本アプリの更新とともに変わることがあります。最新の内容は、いつでもこのページで確認できます。</P>
      </Section>
    </>
  );
}

export const helpPages: Record<HelpPageName, { title: string; Body: () => ReactNode }> = {
  guide: { title: "クイックガイド", Body: Guide },
  faq: { title: "FAQ", Body: Faq },
  privacy: { title: "プライバシーポリシー", Body: Privacy },
  terms: { title: "利用規約", Body: Terms },
};
