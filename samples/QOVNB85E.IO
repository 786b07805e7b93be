// QOVNB85E.IO: peripheral registers of the default simulated board (CPU code 100).
// The peripheral I/O area is FFFFF000-FFFFFFFF; "offset" adds BASE_PIO of QOVNB85EX.CFG.
/* Predefined names: ZO85R 1, CPUID_0100 1 (the CPU code), MODE256M 0 or 1.
   A line that must begin with '#' after preprocessing is written with an at sign:
@#     (this line keeps its '#', inside this comment)
*/
#define DMA_CHANNELS 2          // channels 0 and 1
#define UART_FIFO               // defined as 0
#ifndef ZO85R
#error this file describes a ZO85R board
#endif

$INFO:"ボード情報"={
    %BOARD:"ボード"={
        "模擬ボード V850E  CPU code 100", CR
        "利用者名 : " str(1,8), CR
        "予備     : " strd(2,8)
    };
    help="既定の模擬ボードの説明です。",
         "利用者名は自由に書き換えられます。";
};

$PORT:"ポート"={
    P0:"ポート0"={ size byte; address 0xFFFFF000; valid 0xFF,0xFF; read; write; },{
        value (0-7) "P0"=put:[%02x],get:[H:0-7];
        flag (0) "P00"=0:"Low",1:"High";
        help="P00端子の出力ラッチ";
        flag (7) "P07"=0:"Low",1:"High";
    };
    P1:"ポート1"={ size byte; offset 0x002; valid 0xFF,0xFF; },{
        value (0-7) "P1"=put:[%02x],get:[H:0-7];
    };
    P5:"ポート5"={ size byte; offset 0x00A, 0xFFFFF04A; valid 0xFF,0xFF; },{
        value (0-7) "P5"=put:[%02x],get:[H:0-7];
    };
    help="出力ラッチに書き、端子の状態を別アドレスから読みます。";
    PM0:"ポート0モード"={ size byte; offset 0x020; valid 0xFF,0xFF; default 0xFF; },{
        flag:S (0) "PM00"=0:"出力",1:"入力";
        flag:S (1-7) "PM01-07"=0x00:"全出力",0x7F:"全入力";
    };
    PMC0:"ポート0モード制御"={ size byte; offset 0x040; valid 0xFF,0xFF; },{
        flag (0) "PMC00"=title:"P00の機能",0:"ポート",1:"INTP0入力";
    };
};
help="汎用入出力ポートです。";

$BUS:"バス制御"={
    VSWC:"システム・ウェイト制御"={ size byte; offset 0x06E; valid 0x77,0x77; default 0x77; },{
        value (0-2) "SUWL"=put:[%d],get:[D:0-2];
        value (4-6) "SUWH"=put:[%d],get:[D:4-6];
    };
#if MODE256M
    CSC0:"チップセレクト制御0"={ size word; offset 0x060; valid 0xFFFF,0xFFFF; },{
        value (0-11) "CSAREA"=put:[%03x],get:[H:0-11];
        help="256Mバイト・モード: 16Mバイト単位の領域";
    };
#else
    CSC0:"チップセレクト制御0"={ size word; offset 0x060; valid 0xFFFF,0xFFFF; },{
        value (0-7) "CSAREA"=put:[%02x],get:[H:0-7];
        help="64Mバイト・モード: 4Mバイト単位の領域";
    };
#endif
};

$DMA:"DMAコントローラ"={
    $DMA0:"DMAチャネル0"={
        DSA0:"DMAソース・アドレス0"={ size long; offset 0x080; valid 0xFFFFFFFF,0xFFFFFFFF; },{
            value (0-31) "SA"=put:[%08x],get:[H:0-31];
        };
        DDA0:"DMAデスティネーション・アドレス0"={ size long; offset 0x084; valid 0xFFFFFFFF,0xFFFFFFFF; },{
            value (0-31) "DA"=put:[%08x],get:[H:0-31];
        };
        DBC0:"DMA転送カウント0"={ size word; offset 0x088; valid 0xFFFF,0xFFFF; },{
            value (0-15) "BC"=put:[%u],get:[D:0-15];
        };
        DADC0:"DMAアドレシング制御0"={ size word; offset 0x08A; valid 0xC0F0,0xC0F0; },{
            flag (14-15) "DS"=0:"8ビット",1:"16ビット",2:"32ビット",3:"RFU";
            flag (6-7) "SAD"=0:"増加",1:"減少",2:"固定";
            flag (4-5) "DAD"=0:"増加",1:"減少",2:"固定";
        };
        DCHC0:"DMAチャネル制御0"={ size byte; offset 0x08C; valid 0x8F,0x0F; },{
            flag:S (0) "E00"=0:"禁止",1:"許可";
            flag (7) "TC0"=0:"転送中",1:"転送終了";
            help="TC0は読み出し専用です。";
        };
    };
#if DMA_CHANNELS > 1
    $DMA1:"DMAチャネル1"={
        DBC1:"DMA転送カウント1"={ size word; offset 0x098; valid 0xFFFF,0xFFFF; },{
            value (0-15) "BC"=put:[%u],get:[D:0-15];
        };
        DCHC1:"DMAチャネル制御1"={ size byte; offset 0x09C; valid 0x8F,0x0F; },{
            flag:S (0) "E11"=0:"禁止",1:"許可";
        };
    };
#endif
};

$INTC:"割り込みコントローラ"={
    WDTIC:"WDT割り込み制御"={ size byte; offset 0x110; valid 0xC7,0xC7; default 0x47; },{
        flag (7) "WDTIF"=0:"要求なし",1:"要求あり";
        flag:S (6) "WDTMK"=0:"許可",1:"マスク";
        value (0-2) "WDTPR"=put:[%d],get:[D:0-2];
        help="0が最も高い優先順位です。";
    };
    TMIC0:"タイマ割り込み制御0"={ size byte; offset 0x114; valid 0xC7,0xC7; default 0x47; },{
        flag (7) "TMIF0"=0:"要求なし",1:"要求あり";
        flag:S (6) "TMMK0"=0:"許可",1:"マスク";
        value (0-2) "TMPR0"=put:[%d],get:[D:0-2];
    };
    ISPR:"優先順位指定レジスタ"={ size byte; offset 0x1FA; valid 0xFF,0x00; read; },{
        value (0-7) "ISPR"=put:[%02x],get:[H:0-7];
    };
    help="割り込み要求の制御レジスタです。";
};

$SYS:"システム"={
    PRCMD:"コマンド・レジスタ"={ size byte; offset 0x1FC; valid 0:N,0xFF; write; },{
        value (0-7) "REG"=put:[%02x],get:[H:0-7];
        help="書き込み専用: 特定レジスタへの書き込み直前に書きます。",
             "読み出した値は意味を持ちません (\"PRCMD\")。";
    };
    PSC:"パワー・セーブ制御"={ size byte; offset 0x1FE; valid 0xF2,0xF2; },{
        flag (1) "STB"=0:"通常",1:"スタンバイ";
        flag (4-7) "INTM"=title:"割り込みによる",
                               "スタンバイ解除",0:"許可",15:"全禁止";
    };
#if CPUID_0100
    SIMCTL:"模擬装置の制御"={ size long; offset 0xF00; valid 0x0000FFFF,0x0000FFFF; },{
        value (0-15) "ID"=put:[%04x],get:[H:0-15];
        help="模擬装置 (CPU code 100) だけのレジスタです。";
    };
#elif CPUID_0023
    CHIPID:"チップ識別"={ size word; offset 0xF00; valid 0xFFFF,0; },{
        value (0-15) "ID"=put:[%04x],get:[H:0-15];
    };
#else
    CHIPID:"チップ識別"={ size byte; offset 0xF00; valid 0xFF,0; },{
        value (0-7) "ID"=put:[%02x],get:[H:0-7];
    };
#endif
};

$TM0:"16ビット・タイマ0"={
    TM0:"タイマ・カウンタ0"={ size word; offset 0x200; valid 0xFFFF,0x0000; read; },{
        value (0-15) "TM0"=put:[%5u],get:[D:0-15];
    };
    CR00:"キャプチャ/コンペア0"={ size word; offset 0x202; valid 0xFFFF,0xFFFF; },{
        value (0-15) "CR00"=put:[%04x],get:[H:0-15];
    };
    PRM0:"プリスケーラ・モード0"={ size byte; offset 0x206; valid 0x03,0x03; },{
        flag:S (0-1) "PRM0"=title:"カウント・クロック",0:"fx/2",1:"fx/4",2:"fx/16",3:"TI00";
    };
    TMC0:"タイマ・モード制御0"={ size byte; offset 0x208; valid 0x0F,0x0F; },{
        flag (2-3) "TMC0"=0:"停止",1:"外部トリガ",2:"一致クリア",3:"フリーラン";
        flag (0) "OVF0"=0:"なし",1:"オーバフロー";
        help="OVF0は1を書き込んでもセットされません。";
    };
};

$UART0:"アシンクロナス・シリアル0"={
    ASIM0:"モード0"={ size byte; offset 0x300; valid 0xFF,0xFF; default 0x01; },{
        flag:S (7) "TXE0"=0:"送信禁止",1:"送信許可";
        flag:S (6) "RXE0"=0:"受信禁止",1:"受信許可";
        flag (3-4) "PS0"=0:"パリティなし",1:"0パリティ",2:"奇数",3:"偶数";
        flag (2) "CL0"=0:"7ビット",1:"8ビット";
        flag (1) "SL0"=0:"1ストップ",1:"2ストップ";
    };
    RXB0:"受信バッファ0"={ size byte; offset 0x302; valid 0:N,0x00; read; },{
        value (0-7) "RXB0"=put:[%02x],get:[H:0-7];
        help="読み出すと受信完了フラグがクリアされるため、自動では読みません。";
    };
    TXB0:"送信バッファ0"={ size byte; offset 0x304; valid 0:N,0xFF; write; },{
        value (0-7) "TXB0"=put:[%02x],get:[H:0-7];
    };
    ASIS0:"ステータス0"={ size byte; offset 0x306; valid 0x07,0x00; },{
        flag (2) "PE0"=0:"正常",1:"パリティ・エラー";
        flag (1) "FE0"=0:"正常",1:"フレーミング・エラー";
        flag (0) "OVE0"=0:"正常",1:"オーバラン・エラー";
    };
    BRGC0:"ボー・レート・ジェネレータ0"={ size byte; offset 0x308; valid 0xFF,0xFF; default 0x40; },{
        value (0-7) "MDL0"=put:[%3d],get:[D:0-7];
    };
#ifdef UART_FIFO
    FIFOC0:"FIFO制御0"={ size byte; offset 0x30A; valid 0x03,0x03; },{
        flag:S (0-1) "FTH0"=0:"1バイト",1:"2バイト",2:"4バイト",3:"8バイト";
    };
#endif
};

$ADC:"A/Dコンバータ"={
    ADM:"モード"={ size byte; offset 0x3C0; valid 0xFF,0xBF; },{
        flag:S (7) "ADCS"=0:"停止",1:"変換動作";
        flag (6) "ADCSF"=0:"停止中",1:"変換中";
        flag (1-3) "FR"=0:"288クロック",1:"240クロック",2:"192クロック",3:"144クロック";
    };
    ADS:"入力選択"={ size byte; offset 0x3C2; valid 0x07,0x07; },{
        value (0-2) "ANI"=put:[ANI%d],get:[D:0-2];
    };
    ADCR:"変換結果"={ size word; offset 0x3C4; valid 0xFFC0,0x0000; read; },{
        value (6-15) "ADCR"=put:[%4d],get:[D:6-15];
        help="上位10ビットに変換結果が入ります。";
    };
};

$WDT:"ウォッチドッグ・タイマ"={
    WDTM:"モード"={ size byte; offset 0x6D0; valid 0x98,0x98; },{
        flag:S (7) "RUN"=0:"停止",1:"動作";
        flag (3-4) "WDTM"=0:"インターバル",2:"WDT(割り込み)",3:"WDT(リセット)";
    };
};
